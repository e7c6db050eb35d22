// The spatial index: a two-dimensional R-tree (Guttman, quadratic split) of instance boxes, one
// per collision space, and the two queues through which box changes reach it.
#pragma once

#include <cstdint>
#include <vector>

class CInstance;

constexpr int kRTreeMaxBranches = 6;
constexpr int kRTreeMinBranches = 2;
constexpr int kRTreeNodesPerBlock = 1024;

struct RTreeRect {
    float min[2];
    float max[2];
};

template <typename T> class RTree {
public:
    struct Node;
    struct Branch {
        RTreeRect rect;
        Node* child;
        T data;
    };
    struct Node {
        std::int32_t count;
        std::int32_t level; // 0 leaf; -1 fresh from the pool
        Branch branch[kRTreeMaxBranches];
        bool IsLeaf() const { return level == 0; }
    };

    explicit RTree(int nodesPerBlock = kRTreeNodesPerBlock);
    virtual ~RTree();
    RTree(const RTree&) = delete;
    RTree& operator=(const RTree&) = delete;

    void Insert(const float min[2], const float max[2], T data);
    // True when the entry was not found under the rectangle.
    bool RemoveEntry(const RTreeRect& rect, T data);
    // Calls fn(data) on every entry whose rectangle meets the query (touching edges meet) until
    // it answers false; returns the number of entries met.
    template <typename Fn> int Search(const float min[2], const float max[2], Fn&& fn);
    RTreeRect RootCover() const { return NodeCover(root_); }
    Node* Root() const { return root_; }
    int BlockCount() const { return static_cast<int>(blocks_.size()); }
    // True when the tree holds nothing and has taken no node but its root: it then behaves as a
    // new tree does.
    bool Untouched() const {
        return blocks_.size() == 1 && usedInBlock_ == 1 && !freeList_ && root_ && root_->level == 0 &&
               root_->count == 0;
    }

    bool searching = false;
    float pi = 3.1415927f; // kept for the record layout; no operation reads it

private:
    Node* AllocNode();
    void FreeNode(Node* node);
    static float Area(const RTreeRect& r) { return (r.max[0] - r.min[0]) * (r.max[1] - r.min[1]); }
    static RTreeRect Combine(const RTreeRect& a, const RTreeRect& b);
    static bool Overlap(const RTreeRect& a, const RTreeRect& b) {
        return !(a.min[0] > b.max[0] || b.min[0] > a.max[0] || a.min[1] > b.max[1] || b.min[1] > a.max[1]);
    }
    static RTreeRect NodeCover(const Node* node);
    bool InsertRect(const Branch& b, Node* node, Node** newNode, int level);
    bool AddBranch(const Branch& b, Node* node, Node** newNode);
    void SplitNode(Node* node, const Branch& b, Node** newNode);
    int PickBranch(const RTreeRect& r, const Node* node) const;
    void InsertBranch(const Branch& b, int level);
    bool RemoveRect(const RTreeRect& r, T data, Node* node, std::vector<Node*>& reinsert);
    static void DisconnectBranch(Node* node, int index);
    template <typename Fn> bool SearchNode(const Node* node, const RTreeRect& r, Fn& fn, int& count);

    int nodesPerBlock_;
    std::vector<Node*> blocks_;
    int usedInBlock_ = 0;
    Node* freeList_ = nullptr;
    Node* root_ = nullptr;
};

// ---------------------------------------------------------------------------------------------
// Instances in the trees

using InstanceTree = RTree<CInstance*>;

// The tree of a collision space (0..2), made when missing.
InstanceTree* RTree_Get(int space);
// Queues the instance for a box update (and for the next collision pass when its object has
// collision events); nothing for an instance that can take part in no collision.
void Instance_MarkBBoxDirty(CInstance* instance);
void Instance_TrackCollisions(CInstance* instance);
void Instance_RefreshBBox(CInstance* instance);
void RTree_UpdateInstance(CInstance* instance, const float oldBox[4]);
void RTree_RemoveInstance(CInstance* instance);
void RTree_FlushDirty();
void RTree_RebuildAll(bool resetTargets);
void RTree_ResetAll();
void RTree_DeleteAll();
bool Instance_NoLayerFilter(CInstance* instance);
// Whether the instance can take part in collisions (its object has collision events or is a
// query target, it is solid, or every object is a target).
bool Instance_IsCollisionParticipant(const CInstance* instance);

// Instances with a flag of the mask are not inserted by a rebuild or the target marking.
extern std::uint32_t g_RTreeSkipMask;
constexpr std::uint32_t kRTreeDefaultSkipMask = 0x108003;

// The two queues, head first. The collision pass takes the check queue.
std::vector<CInstance*> RTree_CheckQueueSnapshot();
CInstance* RTree_CheckQueueHead();
void RTree_CheckQueueRemove(CInstance* instance);
void RTree_CheckQueuePush(CInstance* instance);
void RTree_CheckQueueClear();
int RTree_DirtyQueueCount();
// Tree searches made since the counter was last cleared (statistics and benchmarks).
extern std::int64_t g_RTreeSearchCount;
// Rebuilds of all trees so far.
extern std::int64_t g_RTreeRebuildCount;

#include "Files/Object/RTree_Template.h"
