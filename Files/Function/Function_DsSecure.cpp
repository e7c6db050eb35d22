// Secure map files and buffers.
//
// The header is five groups of 16 lower-case hexadecimal characters: word i of a first SHA-1 digest
// and word i of a second. The first digest covers the machine identity with a three-digit code
// inserted before a position p that the identity's own characters choose; the second covers p as
// six digits. The index and masks below are fixed for good: changing them makes every secure file
// that was ever written unreadable.
#include "Files/Function/Function_DsSecure.h"

#include "Files/Base/Digest.h"
#include "Files/Buffer/Buffer_Manager.h"
#include "Files/Code/Convert.h"
#include "Files/Code/Function.h"
#include "Files/Code/RValue.h"
#include "Files/Function/Function_Common.h"
#include "Files/Function/Function_Json.h"
#include "Files/Function/Zandor_Functions.h"
#include "Files/IO/LoadSave.h"
#include "Files/Support/DS_Tables.h"
#include "Files/Support/Support_Text.h"

#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kPositionIndex = 7;
constexpr unsigned char kMaskOdd = 0x5A, kMaskEven = 0xA7;

void Secure_Sha1Of(const std::string& text, SHA1Context& out) {
    SHA1_Init(&out);
    SHA1_Update(&out, text.data(), text.size());
    SHA1_Final(&out);
}

void Secure_MapResult(RValue& result, int id) {
    Ds_MakeRef(result, DS_REF_MAP, id);
}

// Checks the map argument (reporting a bad one) and builds its secure text.
bool Secure_TextOfArgument(RValue* args, std::string& text) {
    DsMutex_Guard lock;
    if (!Ds_Resolve(g_DsMaps, args, 0, DS_REF_MAP)) return false;
    text = DsMapSecure_Text(Ds_CheckId(args, 0, DS_REF_MAP, true));
    return !text.empty();
}

void F_SecureSave(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::string text;
    if (Secure_TextOfArgument(args, text)) LoadSave_WriteSaveFile(Arg_GetString(args, 1), text.data(), text.size());
    Result_Number(result, 0);
}

void F_SecureSaveBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    std::string text;
    if (!Secure_TextOfArgument(args, text)) return; // reported; the result stays undefined
    RValue value;
    value.InitUndefined();
    value.SetString(text.c_str());
    const int status = Buffer_WriteValue(Arg_GetInt32(args, 1), buffer_text, value);
    value.Release();
    Result_Number(result, status);
}

void F_SecureLoad(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Secure_MapResult(result, -1);
    std::size_t size = 0;
    void* bytes = LoadSave_ReadSaveFile(Arg_GetString(args, 0), &size);
    if (!bytes) return;
    const char* text = static_cast<const char*>(bytes);
    if (size >= static_cast<std::size_t>(kDsSecureHeaderLength) && DsMapSecure_CheckHeader(text))
        Secure_MapResult(result, DsMapSecure_MapFromBase64(text + kDsSecureHeaderLength, size - kDsSecureHeaderLength));
    QF_FREE(bytes);
}

void F_SecureLoadBuffer(RValue& result, CInstance*, CInstance*, int, RValue* args) {
    Secure_MapResult(result, -1);
    IBuffer* buffer = Buffer_Get(Arg_GetInt32(args, 0));
    if (!buffer) return;
    char header[kDsSecureHeaderLength + 1] = {};
    if (buffer->ReadBytes(header, 1, kDsSecureHeaderLength) != kDsSecureHeaderLength) return;
    if (!DsMapSecure_CheckHeader(header)) return;
    const int rest = buffer->Size() - buffer->Position();
    if (rest <= 0) return;
    std::vector<char> text(static_cast<std::size_t>(rest));
    const int read = buffer->ReadBytes(text.data(), 1, rest);
    Secure_MapResult(result, DsMapSecure_MapFromBase64(text.data(), static_cast<std::size_t>(read)));
}

} // namespace

std::string DsMapSecure_HeaderFor(const std::string& identity) {
    const std::size_t n = identity.size();
    std::string marked = identity;
    std::size_t p = 0;
    if (n > 0) {
        p = static_cast<unsigned char>(identity[kPositionIndex % n]) % n;
        const unsigned char mask = p % 2 ? kMaskOdd : kMaskEven;
        char code[4];
        std::snprintf(code, sizeof code, "%03d", static_cast<unsigned char>(identity[p]) ^ mask);
        marked.insert(p, code);
    }
    char position[8];
    std::snprintf(position, sizeof position, "%06d", static_cast<int>(p % 1000000));
    SHA1Context first, second;
    Secure_Sha1Of(marked, first);
    Secure_Sha1Of(position, second);
    std::string header;
    char group[17];
    for (int i = 0; i < 5; ++i) {
        std::snprintf(group, sizeof group, "%08x%08x", first.state[i], second.state[i]);
        header += group;
    }
    return header;
}

std::string DsMapSecure_BuildHeader() {
    return DsMapSecure_HeaderFor(Platform_GetMachineGuid());
}

bool DsMapSecure_CheckHeader(const char* stored) {
    const std::string fresh = DsMapSecure_BuildHeader();
    bool same = true;
    for (int piece = 0; piece < 10; ++piece)
        same = std::memcmp(stored + 8 * piece, fresh.data() + 8 * piece, 8) == 0 && same;
    return same;
}

std::string DsMapSecure_Text(int mapId) {
    std::string json;
    Json_MapToText(mapId, json);
    if (json.empty()) json = "{ }";
    // The text is encoded with its terminating zero byte.
    const int length = static_cast<int>(json.size()) + 1;
    std::vector<char> encoded(static_cast<std::size_t>((4 * length + 4) / 3 + 4));
    Base64_Encode(json.c_str(), length, encoded.data(), static_cast<int>(encoded.size()));
    return DsMapSecure_BuildHeader() + encoded.data();
}

int DsMapSecure_MapFromBase64(const char* text, std::size_t length) {
    const std::string base64(text, length);
    std::vector<char> decoded((length + 1) * 3 / 4 + 4, 0);
    Base64_Decode(base64.c_str(), static_cast<int>(decoded.size()), decoded.data(), true);
    return Json_ParseToMap(decoded.data(), -1);
}

void Function_DsSecure_Register() {
    Function_Add("ds_map_secure_save", &F_SecureSave, 2, false);
    Function_Add("ds_map_secure_load", &F_SecureLoad, 1, false);
    Function_Add("ds_map_secure_save_buffer", &F_SecureSaveBuffer, 2, false);
    Function_Add("ds_map_secure_load_buffer", &F_SecureLoadBuffer, 1, false);
}
