/*
 * Writes each UI layer as a tree, depth first. TreeNode lays out the layers and panels, which can
 * have children, and calls Node for each child; Node calls TreeNode again for a panel and writes
 * the other types as flat records. The field order is the format, so a value moved in one of these
 * functions shifts what is read after it.
 */
#include "builder/UILayers.h"

#include <stdexcept>

namespace qfbuild {

namespace {

void Length(Chunk& c, const UILengthDesc& l) {
    c.F32(l.value);
    c.U32(l.unit);
}
// Shared by layers and panels, so a change here alters both records: sixteen 32-bit values, with
// the padding as four value and unit pairs.
void Container(Chunk& c, const UIContainerDesc& f) {
    c.U32(f.alignItems);
    c.U32(f.flexDirection);
    c.U32(f.wrap);
    c.U32(f.alignContent);
    c.F32(f.rowGap);
    c.F32(f.columnGap);
    for (const UILengthDesc& p : f.padding) Length(c, p);
    c.U32(f.justify);
    c.U32(f.direction);
}
// The list needs a single element type, hence the casts: flags become 0 or 1, and a negative
// anchor keeps its bit pattern.
void ElementFlex(Chunk& c, const UINodeDesc& n) {
    for (std::uint32_t v : {std::uint32_t(n.visible), std::uint32_t(n.anchor), std::uint32_t(n.stretchWidth),
                            std::uint32_t(n.stretchHeight), std::uint32_t(n.tileHorizontal),
                            std::uint32_t(n.tileVertical), std::uint32_t(n.keepAspect)})
        c.U32(v);
}
void Name(Chunk& c, const std::string& name) {
    if (name.empty())
        c.NoString();
    else
        c.String(name);
}

// Declared ahead because TreeNode and Node call each other, and the call inside the template does
// not depend on Data, so the name must be known there.
void Node(Chunk& c, const UINodeDesc& n);

// A header with its data block and its children, each child bound where it is written.
template <typename Data>
void TreeNode(Chunk& c, std::uint32_t type, const std::vector<UINodeDesc>& children, Data data) {
    c.U32(type);
    // The place of the data offset is noted before the child list is written, then bound after it,
    // so the data block follows the list and the children follow the data.
    const std::size_t dataField = c.Offset();
    const std::vector<std::size_t> slots = c.List(children.size());
    c.BindHere(dataField);
    data();
    for (std::size_t k = 0; k < children.size(); ++k) {
        c.BindHere(slots[k]);
        Node(c, children[k]);
    }
}

void Node(Chunk& c, const UINodeDesc& n) {
    switch (n.type) {
        case 1:
            TreeNode(c, 1, n.children, [&] {
                Name(c, n.name);
                for (const UILengthDesc* l :
                     {&n.width, &n.height, &n.minWidth, &n.minHeight, &n.maxWidth, &n.maxHeight})
                    Length(c, *l);
                for (const UILengthDesc& p : n.position) Length(c, p);
                c.U32(n.clipContent);
                c.U32(n.positionType);
                c.U32(n.alignSelf);
                for (const UILengthDesc& m : n.margin) Length(c, m);
                c.F32(n.grow);
                c.F32(n.shrink);
                Container(c, n.flex);
            });
            break;
        case 3:
            // The two zeros stand where TreeNode puts its data offset and child list; the children
            // of an element are not written.
            c.U32(3), c.U32(0), c.U32(0);
            c.I32(n.x), c.I32(n.y), c.I32(n.asset), c.I32(n.instanceId), c.I32(n.creationCode);
            // An instance stores its image index as a whole number, so 2.7 becomes 2; sequences
            // and sprites keep the fraction.
            c.F32(n.xscale), c.F32(n.yscale), c.F32(n.imageSpeed), c.I32(std::int32_t(n.imageIndex));
            c.U32(n.colour), c.F32(n.angle), c.I32(n.preCreateCode);
            ElementFlex(c, n);
            break;
        case 4:
        case 5:
            c.U32(n.type), c.U32(0), c.U32(0);
            Name(c, n.name);
            // Here the asset comes before the position, while instances and text items have it
            // after.
            c.I32(n.asset), c.I32(n.x), c.I32(n.y), c.F32(n.xscale), c.F32(n.yscale), c.U32(n.colour);
            c.F32(n.imageSpeed), c.I32(n.speedType), c.F32(n.imageIndex), c.F32(n.angle);
            ElementFlex(c, n);
            break;
        case 6:
            c.U32(6), c.U32(0), c.U32(0);
            Name(c, n.name);
            c.I32(n.x), c.I32(n.y), c.I32(n.asset), c.F32(n.xscale), c.F32(n.yscale), c.F32(n.angle), c.U32(n.colour);
            c.F32(0), c.F32(0);
            c.String(n.text);
            c.I32(0), c.F32(0), c.F32(0), c.F32(0), c.F32(n.frameWidth), c.F32(n.frameHeight);
            c.U32(n.wrap), c.U32(0), c.I32(0);
            ElementFlex(c, n);
            break;
        default:
            // Type 0 also ends here: it marks a layer's root, which WriteUILayers writes, and
            // cannot be nested.
            throw std::invalid_argument("UI layer node \"" + n.name + "\" has no type the runner reads");
    }
}

} // namespace

void WriteUILayers(DataFileWriter& writer, const std::vector<UILayerDesc>& layers) {
    Chunk& c = writer.Add("UILR");
    const std::vector<std::size_t> slots = c.List(layers.size());
    for (std::size_t i = 0; i < layers.size(); ++i) {
        const UILayerDesc& l = layers[i];
        // Unlike a node, whose empty name is written as no string, a layer without a name stops
        // the build.
        if (l.name.empty()) throw std::invalid_argument("a UI layer needs a name");
        c.BindHere(slots[i]);
        TreeNode(c, 0, l.children, [&] {
            c.String(l.name);
            c.U32(l.drawSpace);
            c.U32(l.visible);
            Container(c, l.flex);
        });
    }
}

} // namespace qfbuild
