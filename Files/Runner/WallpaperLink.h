// The live wallpaper's configuration and subscriptions, and the link to the host program that
// manages wallpapers on this machine: length-prefixed JSON messages over a loopback TCP
// connection. The game declares its settings (wallpaper_set_config) and the data it wants
// (wallpaper_set_subscriptions); the host answers with the values the user chose and the data,
// which the game reads through wallpaper_config and wallpaper_subscription_data and hears of as
// the other-events 79 and 81. Everything here runs on the main thread.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// The built-in variables wallpaper_config and wallpaper_subscription_data (read only).
void Wallpaper_RegisterVariables();

// One message of the host: the bytes of its JSON text, not zero-terminated. Texts that are not a
// JSON object with a "type" are refused with a line on the debug console; the link stays up.
void Wallpaper_HandleMessage(const char* text, std::size_t length);

// Cuts the received bytes into messages by their 32-bit little-endian counts and handles each
// whole one; an incomplete message stays in `pending`. False (and `pending` emptied) for a count
// over kWallpaperMaxMessage: the stream has lost its framing.
bool Wallpaper_CutMessages(std::vector<std::uint8_t>& pending);

// The largest message the link takes (16 MiB): a count above it cannot be a message of the host,
// so the connection is closed and made again at the next attempt.
constexpr std::uint32_t kWallpaperMaxMessage = 16u << 20;

// The link's settings: the host (a loopback address) and the port, 127.0.0.1 and 38183 unless a
// test sets others; the microsecond clock the attempts are timed by; what raises the other-events
// (every instance's, unless a test sets another; null restores each).
void Wallpaper_SetLinkAddress(const char* host, int port);
void Wallpaper_SetLinkClock(std::int64_t (*now)());
void Wallpaper_SetEventHook(void (*raise)(int eventType, int eventNumber));
// Whether the link holds a socket (connected or connecting).
bool Wallpaper_LinkHasSocket();
// Closes the link, stops following the desktop's mouse (the frame timer is closed) and frees the
// configuration and the subscriptions (shutdown, tests).
void Wallpaper_FreeLink();

// The texts the link sends: the definition message, the initial values and the subscriptions
// message (empty while there is none).
const std::string& Wallpaper_DefinitionText();
const std::string& Wallpaper_InitialValuesText();
const std::string& Wallpaper_SubscriptionsText();
