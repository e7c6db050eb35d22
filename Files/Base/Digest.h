// The two message digests of the runner: MD5 and SHA-1, each a plain context on the caller's stack.
// Callers turn the finished digest into text: MD5 as "%02x" per digest byte, SHA-1 as "%08x" per
// chaining word.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct MD5Context {
    std::uint32_t bits[2];  // bit count, low word first
    std::uint32_t state[4]; // A, B, C, D
    std::uint8_t buffer[64];
    std::uint8_t digest[16];
};

void MD5_Init(MD5Context* context);
void MD5_Update(MD5Context* context, const void* bytes, std::uint32_t count);
void MD5_Final(MD5Context* context);
void MD5_Transform(std::uint32_t state[4], const std::uint32_t block[16]);

struct SHA1Context {
    std::uint32_t state[5];  // H0..H4
    std::uint32_t length[2]; // message length in bits, low word first
    std::uint8_t block[64];
    int index;
    int computed;
    int corrupted;
};

void SHA1_Init(SHA1Context* context);
void SHA1_Update(SHA1Context* context, const void* bytes, std::size_t count);
// 1 when the digest is ready, 0 when the context is corrupted.
int SHA1_Final(SHA1Context* context);
void SHA1_ProcessBlock(SHA1Context* context);

// The lowercase text forms.
std::string MD5_Text(const MD5Context& context);
std::string SHA1_Text(const SHA1Context& context);
