// Which reader each chunk tag goes to, in the header pass and in the chunk pass.
#include "Files/Runner/ChunkWalk.h"

#include "Files/Background/Background_Chunk.h"
#include "Files/Extension/Extension_Chunk.h"
#include "Files/Font/Font_Chunk.h"
#include "Files/Graphics/Effects_Chunk.h"
#include "Files/Graphics/TextureGroup_Chunk.h"
#include "Files/Language/Language.h"
#include "Files/Object/Object_Chunk.h"
#include "Files/Option/Options.h"
#include "Files/Particle/Particle_Chunk.h"
#include "Files/Path/Path_Chunk.h"
#include "Files/Room/Room_Chunk.h"
#include "Files/Run/TimeLine_Chunk.h"
#include "Files/Runner/DataFile.h"
#include "Files/Runner/DataFileImage.h"
#include "Files/Runner/GameHeader.h"
#include "Files/Code/Console.h"
#include "Files/Script/Script.h"
#include "Files/Sequence/Sequence_Chunk.h"
#include "Files/Shader/Shader_Chunk.h"
#include "Files/Sound/Audio_Chunk.h"
#include "Files/Sprite/Sprite_Chunk.h"
#include "Files/Tags/Tags_Chunk.h"
#include "uilayer/UILayer_Chunk.h"

namespace {
// The libraries are loaded only after the chunk has been read, and they are loaded even when the
// reader refuses it. The value returned is the reader's alone, so the outcome of the library step
// does not show in it.
bool ChunkTable_Extension(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const bool result = Extension_LoadChunk(chunk, length, image);
    Extension_LoadLibraries();
    return result;
}

// The script table's reader trusts its entries; every offset is checked here first.
bool ChunkTable_Scripts(std::uint8_t* chunk, std::uint32_t length, std::uint8_t* image) {
    const ChunkView view{chunk, length};
    // The count is widened to 64 bits so that count * 4 cannot wrap. In 32 bits a count of
    // 0x40000001 would come out as 4 bytes and pass the check below.
    const std::uint64_t count = view.U32(0);
    if (!view.Has(4, count * 4)) {
        g_DebugConsole->Output("SCPT: the list of %u scripts runs past its chunk (%u bytes)\n", unsigned(count),
                               length);
        return false;
    }
    // One bad entry refuses the whole table: Script_LoadChunk runs only after the loop has passed
    // over the entire list, so it never starts on a table that is half checked.
    for (std::uint64_t i = 0; i < count; ++i) {
        const std::uint32_t offset = view.U32(4 + i * 4);
        // A zero offset is an empty slot, not an error. It stays in the list, so Script_LoadChunk
        // meets it again and the later scripts keep their positions.
        if (offset == 0) continue;
        // Offsets count from the start of the data file, not of the chunk. The entry needs 8 bytes
        // inside the file, and its first word must itself lead to a readable string, the script's
        // name.
        const std::uint8_t* entry = DataFile_At(offset, 8);
        if (!entry || !DataFile_String(DataFile_U32(entry))) {
            g_DebugConsole->Output("SCPT: script %u lies outside the data file; no scripts loaded\n", unsigned(i));
            return false;
        }
    }
    return Script_LoadChunk(chunk, length, image);
}

// Runner_WalkHeaderChunks skips tags missing from this table, so only what this pass needs is
// listed. EXTN, STRG and VARI are read here and stand in the other table with a null reader, which
// keeps them known without reading them twice. CODE has a reader in both: this one only notes its
// presence, the other keeps the byte code. Readers run in the order of the chunks in the file, not
// in the order of these rows.
const ChunkHandler kChunkTableHeaderPass[] = {
    {DataFile_Tag("STRG"), DataFile_StringChunk},     {DataFile_Tag("GEN7"), Runner_HeaderStep},
    {DataFile_Tag("GEN8"), Runner_HeaderStep},        {DataFile_Tag("GENL"), Runner_HeaderStep},
    {DataFile_Tag("CODE"), DataFile_CodeChunkHeader}, {DataFile_Tag("VARI"), VARI_Load},
    {DataFile_Tag("EXTN"), ChunkTable_Extension},
};

// GEN7 and GENL are header-pass tags only: in this pass they count as unknown.
const ChunkHandler kChunkTableChunkPass[] = {
    {DataFile_Tag("GEN8"), Runner_ReadHeader},
    {DataFile_Tag("OPTN"), Options_LoadChunk},
    {DataFile_Tag("LANG"), Language_LoadChunk},
    {DataFile_Tag("EXTN"), nullptr},
    {DataFile_Tag("SOND"), AudioSoundChunk_Load},
    {DataFile_Tag("AGRP"), AudioGroupChunk_Load},
    {DataFile_Tag("AUDO"), AudioDataChunk_Load},
    {DataFile_Tag("SPRT"), Sprite_Load},
    {DataFile_Tag("BGND"), Background_Load},
    {DataFile_Tag("PATH"), Path_Load},
    {DataFile_Tag("SCPT"), ChunkTable_Scripts},
    {DataFile_Tag("GLOB"), DataFile_GlobalInitChunk},
    {DataFile_Tag("QFEN"), DataFile_GameEndChunk},
    {DataFile_Tag("SHDR"), Shader_LoadChunk},
    {DataFile_Tag("FONT"), Font_Load},
    {DataFile_Tag("TMLN"), TimeLine_Load},
    {DataFile_Tag("OBJT"), Object_Load},
    {DataFile_Tag("FEDS"), EffectsManager_LoadChunk},
    {DataFile_Tag("ACRV"), AnimCurves_LoadChunk},
    {DataFile_Tag("SEQN"), Sequences_LoadChunk},
    {DataFile_Tag("TAGS"), Tags_Load},
    {DataFile_Tag("ROOM"), Room_Load},
    {DataFile_Tag("UILR"), UILayer_LoadChunk},
    {DataFile_Tag("TPAG"), DataFile_TexturePageEntryChunk},
    {DataFile_Tag("TGIN"), TextureGroup_LoadChunk},
    {DataFile_Tag("TXTR"), TXTR_Load},
    {DataFile_Tag("EMBI"), DataFile_EmbeddedImageChunk},
    {DataFile_Tag("PSEM"), ParticleEmitters_LoadChunk},
    {DataFile_Tag("PSYS"), ParticleSystems_LoadChunk},
    {DataFile_Tag("FEAT"), DataFile_FeatureChunk},
    {DataFile_Tag("FUNC"), FUNC_Load},
    {DataFile_Tag("CODE"), DataFile_CodeChunkWalk},
    {DataFile_Tag("NINE"), DataFile_NineSliceChunk},
    {DataFile_Tag("STRG"), nullptr},
    {DataFile_Tag("VARI"), nullptr},
    {DataFile_Tag("DAFL"), nullptr},
    {DataFile_Tag("HELP"), nullptr},
    {DataFile_Tag("RASP"), nullptr},
    {DataFile_Tag("PSPS"), nullptr},
    {DataFile_Tag("STAT"), nullptr},
};
} // namespace

// The count comes from the array's size, so a new row needs no other change in this file.
const ChunkTable g_HeaderPassChunks{kChunkTableHeaderPass,
                                    sizeof kChunkTableHeaderPass / sizeof kChunkTableHeaderPass[0]};
const ChunkTable g_ChunkPassChunks{kChunkTableChunkPass, sizeof kChunkTableChunkPass / sizeof kChunkTableChunkPass[0]};
