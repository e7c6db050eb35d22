// The R-tree's operations (included by RTree.h).
#pragma once

#include <algorithm>
#include <cmath>

// Keeps rectangles with their data in a balanced tree whose nodes hold up to six branches, each
// branch's rectangle covering what lies below it. Insertion goes down to a wanted level, and a
// full node splits on the way back, up to a new root if need be. Removal cuts out nodes left too
// small and inserts their branches again at their own level, so that leaves stay at level 0. Nodes
// come from blocks that the destructor gives back; until then, freed nodes wait on a list for
// reuse.
template <typename T> RTree<T>::RTree(int nodesPerBlock) : nodesPerBlock_(nodesPerBlock) {
    blocks_.push_back(new Node[nodesPerBlock_]);
    root_ = AllocNode();
    root_->level = 0;
}

template <typename T> RTree<T>::~RTree() {
    for (Node* block : blocks_) delete[] block;
}

template <typename T> typename RTree<T>::Node* RTree<T>::AllocNode() {
    Node* n;
    if (freeList_) {
        // Returned nodes are linked through their first branch's child.
        n = freeList_;
        freeList_ = n->branch[0].child;
    } else {
        if (usedInBlock_ == nodesPerBlock_) {
            blocks_.push_back(new Node[nodesPerBlock_]);
            usedInBlock_ = 0;
        }
        n = &blocks_.back()[usedInBlock_++];
    }
    n->count = 0;
    // The caller must set the real level. The branches of a recycled node still hold old data,
    // which a count of 0 hides.
    n->level = -1;
    return n;
}

template <typename T> void RTree<T>::FreeNode(Node* node) {
    // This overwrites the first branch's child, so callers read what they need from the node
    // before they free it.
    node->branch[0].child = freeList_;
    freeList_ = node;
}

template <typename T> RTreeRect RTree<T>::Combine(const RTreeRect& a, const RTreeRect& b) {
    return {{std::min(a.min[0], b.min[0]), std::min(a.min[1], b.min[1])},
            {std::max(a.max[0], b.max[0]), std::max(a.max[1], b.max[1])}};
}

template <typename T> RTreeRect RTree<T>::NodeCover(const Node* node) {
    // The first branch starts the cover, so the node needs at least one. Unlike a Combine with the
    // old rectangle, the result can also shrink.
    RTreeRect r = node->branch[0].rect;
    for (int i = 1; i < node->count; ++i) r = Combine(r, node->branch[i].rect);
    return r;
}

template <typename T> void RTree<T>::Insert(const float min[2], const float max[2], T data) {
    Branch b{{{min[0], min[1]}, {max[0], max[1]}}, nullptr, data};
    InsertBranch(b, 0);
}

// The level is that of the node that takes the branch: 0 for an entry, higher when RemoveEntry
// puts back a branch with a subtree under it.
template <typename T> void RTree<T>::InsertBranch(const Branch& b, int level) {
    Node* newNode = nullptr;
    if (InsertRect(b, root_, &newNode, level)) {
        // The root split: a new root one level up takes both halves.
        Node* newRoot = AllocNode();
        newRoot->level = root_->level + 1;
        Branch left{NodeCover(root_), root_, T{}};
        Branch right{NodeCover(newNode), newNode, T{}};
        // No split can happen here, since the new root uses two of its six places; hence the null
        // for the new node.
        AddBranch(left, newRoot, nullptr);
        AddBranch(right, newRoot, nullptr);
        root_ = newRoot;
    }
}

template <typename T> bool RTree<T>::InsertRect(const Branch& b, Node* node, Node** newNode, int level) {
    if (node->level > level) {
        const int index = PickBranch(b.rect, node);
        Node* other = nullptr;
        if (!InsertRect(b, node->branch[index].child, &other, level)) {
            // Without a split the child only gained the new rectangle, so widening the old cover
            // is exact enough and cheaper.
            node->branch[index].rect = Combine(b.rect, node->branch[index].rect);
            return false;
        }
        // After a split the child has lost branches to its sibling, so its cover is worked out
        // afresh. The sibling then needs a place in this node, which may split in turn.
        node->branch[index].rect = NodeCover(node->branch[index].child);
        Branch sibling{NodeCover(other), other, T{}};
        return AddBranch(sibling, node, newNode);
    }
    return AddBranch(b, node, newNode);
}

// Returns true when the node was full and split; newNode then receives the second half, which the
// caller must hang into the tree.
template <typename T> bool RTree<T>::AddBranch(const Branch& b, Node* node, Node** newNode) {
    if (node->count < kRTreeMaxBranches) {
        node->branch[node->count++] = b;
        return false;
    }
    SplitNode(node, b, newNode);
    return true;
}

template <typename T> int RTree<T>::PickBranch(const RTreeRect& r, const Node* node) const {
    int best = 0;
    float bestIncrease = 0, bestArea = 0;
    for (int i = 0; i < node->count; ++i) {
        const float area = Area(node->branch[i].rect);
        const float increase = Area(Combine(r, node->branch[i].rect)) - area;
        // Least growth wins, and the smaller area breaks a tie. For a point at (3, 1), a 2 by 2
        // box at the origin would grow from 4 to 6, while a 10 by 10 box there grows by 0 and is
        // taken.
        if (i == 0 || increase < bestIncrease || (increase == bestIncrease && area < bestArea)) {
            best = i;
            bestIncrease = increase;
            bestArea = area;
        }
    }
    return best;
}

template <typename T> void RTree<T>::SplitNode(Node* node, const Branch& b, Node** newNode) {
    constexpr int kTotal = kRTreeMaxBranches + 1;
    // With seven branches and a minimum of two, a group stops at five, which leaves at least two
    // for the other.
    constexpr int kMaxInGroup = kTotal - kRTreeMinBranches;
    Branch all[kTotal];
    for (int i = 0; i < kRTreeMaxBranches; ++i) all[i] = node->branch[i];
    all[kRTreeMaxBranches] = b;
    const int level = node->level;
    // The branches are already copied to the local array, so the node can be emptied and filled
    // again in step 4.
    node->count = 0;
    Node* other = AllocNode();
    other->level = level;

    int group[kTotal];
    for (int& g : group) g = -1;
    int count[2] = {0, 0};
    RTreeRect cover[2];
    auto assign = [&](int i, int g) {
        group[i] = g;
        cover[g] = count[g] == 0 ? all[i].rect : Combine(cover[g], all[i].rect);
        ++count[g];
    };
    // 1. Seeds: the pair that would waste the most area together
    int seed0 = 0, seed1 = 1;
    float worst = 0;
    bool first = true;
    for (int i = 0; i < kTotal - 1; ++i)
        for (int j = i + 1; j < kTotal; ++j) {
            const float waste = Area(Combine(all[i].rect, all[j].rect)) - Area(all[i].rect) - Area(all[j].rect);
            // Waste is negative for overlapping boxes (two equal boxes of area 4 give 4 - 4 - 4 =
            // -4), so the first pair is taken whatever its value.
            if (first || waste > worst) {
                worst = waste;
                seed0 = i;
                seed1 = j;
                first = false;
            }
        }
    assign(seed0, 0);
    assign(seed1, 1);
    // 2. The branch with the strongest preference goes next
    while (count[0] + count[1] < kTotal && count[0] < kMaxInGroup && count[1] < kMaxInGroup) {
        int chosen = -1, chosenGroup = 0;
        float biggest = -1;
        for (int i = 0; i < kTotal; ++i) {
            if (group[i] >= 0) continue;
            const float growth0 = Area(Combine(all[i].rect, cover[0])) - Area(cover[0]);
            const float growth1 = Area(Combine(all[i].rect, cover[1])) - Area(cover[1]);
            // A positive difference means that group 0 grows less: growths of 2 and 10 give 8, a
            // preference of strength 8 for group 0.
            const float diff = growth1 - growth0;
            const int preferred = diff >= 0 ? 0 : 1;
            const float magnitude = std::fabs(diff);
            if (chosen < 0 || magnitude > biggest || (magnitude == biggest && count[preferred] < count[chosenGroup])) {
                chosen = i;
                chosenGroup = preferred;
                biggest = magnitude;
            }
        }
        assign(chosen, chosenGroup);
    }
    // 3. The rest fill whichever group still has room
    if (count[0] + count[1] < kTotal) {
        const int rest = count[0] >= kMaxInGroup ? 1 : 0;
        for (int i = 0; i < kTotal; ++i)
            if (group[i] < 0) assign(i, rest);
    }
    // 4. Group 0 stays, group 1 moves to the new node
    for (int i = 0; i < kTotal; ++i) {
        Node* target = group[i] == 0 ? node : other;
        target->branch[target->count++] = all[i];
    }
    if (newNode) *newNode = other;
}

template <typename T> void RTree<T>::DisconnectBranch(Node* node, int index) {
    // The last branch fills the gap, so order is not kept and a loop over the branches must not
    // simply go on after this call.
    node->branch[index] = node->branch[node->count - 1];
    --node->count;
}

template <typename T> bool RTree<T>::RemoveEntry(const RTreeRect& rect, T data) {
    std::vector<Node*> reinsert;
    if (RemoveRect(rect, data, root_, reinsert)) return true;
    for (Node* n : reinsert) {
        // Reinsertion may allocate nodes, so the cut node is freed only after its branches have
        // been copied back in; earlier, it could be handed out and overwritten.
        for (int i = 0; i < n->count; ++i) InsertBranch(n->branch[i], n->level);
        FreeNode(n);
    }
    // An inner root with a single child adds a level for nothing, so the child becomes the root.
    if (root_->count == 1 && !root_->IsLeaf()) {
        Node* old = root_;
        root_ = root_->branch[0].child;
        FreeNode(old);
    }
    return false;
}

template <typename T> bool RTree<T>::RemoveRect(const RTreeRect& r, T data, Node* node, std::vector<Node*>& reinsert) {
    if (!node->IsLeaf()) {
        for (int i = 0; i < node->count; ++i) {
            if (!Overlap(r, node->branch[i].rect)) continue;
            Node* child = node->branch[i].child;
            // Boxes of siblings may overlap, so an entry missing from one child can still be under
            // the next.
            if (RemoveRect(r, data, child, reinsert)) continue;
            if (child->count >= kRTreeMinBranches) {
                node->branch[i].rect = NodeCover(child);
            } else {
                // Too few branches left: the child is cut out and its entries go in again.
                reinsert.push_back(child);
                DisconnectBranch(node, i);
            }
            return false;
        }
        return true;
    }
    for (int i = 0; i < node->count; ++i)
        if (node->branch[i].data == data) {
            DisconnectBranch(node, i);
            return false;
        }
    return true;
}

template <typename T> template <typename Fn> int RTree<T>::Search(const float min[2], const float max[2], Fn&& fn) {
    const RTreeRect r{{min[0], min[1]}, {max[0], max[1]}};
    int count = 0;
    // RTree_UpdateInstance makes no change to a tree while this is set, so the nodes stay put
    // under the walk.
    searching = true;
    SearchNode(root_, r, fn, count);
    searching = false;
    return count;
}

// False means that the callback asked to stop, and it passes up through each level to end the
// whole walk. The entry that stopped it is counted: a stop at the third match gives 3.
template <typename T>
template <typename Fn>
bool RTree<T>::SearchNode(const Node* node, const RTreeRect& r, Fn& fn, int& count) {
    for (int i = 0; i < node->count; ++i) {
        if (!Overlap(r, node->branch[i].rect)) continue;
        if (node->IsLeaf()) {
            ++count;
            if (!fn(node->branch[i].data)) return false;
        } else if (!SearchNode(node->branch[i].child, r, fn, count)) {
            return false;
        }
    }
    return true;
}
