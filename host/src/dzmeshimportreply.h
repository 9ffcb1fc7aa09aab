#pragma once

#include <cstdint>

// What the importer program (dzhost-import) writes to its descriptor 3 for dzImportMesh, in the machine's own
// byte order: this header, then reasonBytes of UTF-8 (only when ok is 0), then vertices x, y, z floats, then
// facets groups of four int32 vertex indices (the fourth negative for a triangle). Binary, so that a mesh of
// a million vertices costs a copy and no parsing.
struct DzMeshImportReply {
    static constexpr uint32_t kMagic = 0x48534D44;  // "DMSH"
    static int const kDescriptor = 3;
    // The importer cuts a reason to this many bytes: a reader's message may quote the rest of the file.
    static uint32_t const kMaxReasonBytes = 4096;

    uint32_t magic = kMagic;
    uint32_t ok = 0;
    uint32_t reasonBytes = 0;
    uint32_t reserved = 0;
    uint64_t vertices = 0;
    uint64_t facets = 0;
};
