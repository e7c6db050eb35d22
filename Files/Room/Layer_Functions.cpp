// The registrar of the layer built-ins: layers, their elements and tilemaps, the tile words and
// the tileset queries, in one fixed order.
#include "Files/Background/Background_Chunk.h"
#include "Files/Room/Layer_Internal.h"
#include "Files/Room/Layer_Services.h"

void Function_Layer_Register() {
    Function_LayerCore_Register();
    Function_LayerBackground_Register();
    Function_LayerParticle_Register();
    Function_LayerElements_Register();
    Function_LayerSequence_Register();
    Function_Tilemap_Register();
    Function_Tileset_Register();
}
