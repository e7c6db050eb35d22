// Secure map files: a map's JSON text in base64 behind an 80-character header computed from the
// machine's identity, so that only the machine that wrote a file reads it back.
#pragma once

#include <string>

constexpr int kDsSecureHeaderLength = 80;

// The header for a machine identity text (the machine's own: Platform_GetMachineGuid).
std::string DsMapSecure_HeaderFor(const std::string& identity);
std::string DsMapSecure_BuildHeader();
bool DsMapSecure_CheckHeader(const char* stored);
// The secure text of a map (header and base64), or empty when the id names no map.
std::string DsMapSecure_Text(int mapId);
// A new map from the base64 text that follows a checked header; -1 when the JSON does not parse.
int DsMapSecure_MapFromBase64(const char* text, std::size_t length);

void Function_DsSecure_Register();
