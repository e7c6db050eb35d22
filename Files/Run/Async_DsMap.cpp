#include "Files/Run/Async_DsMap.h"

#include <cstdarg>
#include <map>
#include <memory>
#include <vector>

namespace {
struct DsMapSlot {
    std::unique_ptr<std::map<std::string, DsMapValue>> map;
    std::uint32_t generation = 0;
};
std::vector<DsMapSlot> s_maps;

std::map<std::string, DsMapValue>* Get(int index) {
    if (index < 0 || index >= static_cast<int>(s_maps.size())) return nullptr;
    return s_maps[index].map.get();
}
} // namespace

int CreateDsMap(int count, ...) {
    int index = 0;
    while (index < static_cast<int>(s_maps.size()) && s_maps[index].map) ++index;
    if (index == static_cast<int>(s_maps.size())) s_maps.emplace_back();
    DsMapSlot& slot = s_maps[index];
    slot.map = std::make_unique<std::map<std::string, DsMapValue>>();
    ++slot.generation;
    va_list args;
    va_start(args, count);
    for (int k = 0; k < count; ++k) {
        const char* key = va_arg(args, const char*);
        const double number = va_arg(args, double);
        const char* text = va_arg(args, const char*);
        DsMapValue v;
        v.isText = text != nullptr;
        v.number = number;
        if (text) v.text = text;
        (*slot.map)[key ? key : ""] = std::move(v);
    }
    va_end(args);
    return index;
}

void DestroyDsMap(int index) {
    if (Get(index)) s_maps[index].map.reset();
}
bool DsMap_Exists(int index) {
    return Get(index) != nullptr;
}
const DsMapValue* DsMap_Find(int index, const char* key) {
    auto* m = Get(index);
    if (!m || !key) return nullptr;
    auto it = m->find(key);
    return it == m->end() ? nullptr : &it->second;
}
void DsMap_SetNumber(int index, const char* key, double value) {
    if (auto* m = Get(index)) (*m)[key] = DsMapValue{false, value, {}};
}
void DsMap_SetText(int index, const char* key, const char* value) {
    if (auto* m = Get(index)) (*m)[key] = DsMapValue{true, 0, value ? value : ""};
}
std::uint32_t DsMap_Generation(int index) {
    return index >= 0 && index < static_cast<int>(s_maps.size()) ? s_maps[index].generation : 0;
}
int DsMap_Count() {
    int n = 0;
    for (auto& s : s_maps) n += s.map != nullptr;
    return n;
}

void DsMap_ForEach(int index, const std::function<void(const char* key, const DsMapValue& value)>& visit) {
    if (auto* m = Get(index))
        for (const auto& [key, value] : *m) visit(key.c_str(), value);
}
