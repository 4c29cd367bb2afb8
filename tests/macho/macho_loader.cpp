// Loads a Mach-O bundle built for the processor this runs on (x86-64, or
// arm64 on 64-bit ARM Linux): map every segment at one slide, apply the
// rebase opcodes (add the slide to pointers), the bind and lazy bind opcodes
// (write resolved addresses), set each segment's protection, and look the
// entry up in the export trie. The format's records are declared here from
// the Mach-O file format; only what our bundles use is accepted.
#include "macho_loader.h"

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace {

// Reads a whole Mach-O bundle into memory, copies its segments into one anonymous mapping and
// patches the pointers in them, then turns export names into callable addresses. All steps share
// one Image: readCommands fills its segments, libraries and table offsets, mapSegments sets its
// base, and the rebase, bind and export steps decode byte streams taken from the file copy. The
// order matters, since fix-ups need the mapping to be writable and protections are therefore set
// last. Any step stops the load by throwing through refuse; loadMachOBundle catches that, reports
// the problem and unmaps.
constexpr uint32_t magic64 = 0xfeedfacf;
// The processor this runs on, which the bundle must be built for.
#if defined(__aarch64__)
constexpr uint32_t cpuHere = 0x0100000c;  // arm64
constexpr const char *cpuHereName = "arm64";
#else
constexpr uint32_t cpuHere = 0x01000007;  // x86-64
constexpr const char *cpuHereName = "x86-64";
#endif
constexpr uint32_t fileTypeBundle = 8;

// Load commands.
constexpr uint32_t commandSegment64 = 0x19;
constexpr uint32_t commandSymbolTable = 0x2;
constexpr uint32_t commandDynamicSymbolTable = 0xb;
constexpr uint32_t commandLoadLibrary = 0xc;
constexpr uint32_t commandUuid = 0x1b;
constexpr uint32_t commandCodeSignature = 0x1d;
constexpr uint32_t commandDyldInfo = 0x22;
constexpr uint32_t commandDyldInfoOnly = 0x80000022;
constexpr uint32_t commandVersionMinMacos = 0x24;
constexpr uint32_t commandFunctionStarts = 0x26;
constexpr uint32_t commandDataInCode = 0x29;
constexpr uint32_t commandSourceVersion = 0x2a;
constexpr uint32_t commandBuildVersion = 0x32;

// Copied byte for byte from the start of the file, so the order and width of the fields are the
// format: eight 4-byte words, 32 bytes. The first load command follows directly.
struct Header {
    uint32_t magic;
    uint32_t cpuType;
    uint32_t cpuSubtype;
    uint32_t fileType;
    uint32_t commandCount;
    uint32_t commandBytes;
    uint32_t flags;
    uint32_t reserved;
};

// The body of a segment command after its kind and size words, which is why it is read at offset +
// 8. It takes 64 bytes without padding, and sectionCount Section records follow it.
struct Segment {
    // Filled with zeros when shorter, but a name of exactly 16 characters has no terminator, so it
    // must be read with strnlen.
    char name[16];
    uint64_t address;   // where the segment is meant to lie, before sliding
    uint64_t size;      // bytes in memory
    uint64_t fileOffset;
    uint64_t fileSize;  // bytes taken from the file; the rest is zero
    uint32_t maxProtection;
    uint32_t protection;
    uint32_t sectionCount;
    uint32_t flags;
};

// One record is 80 bytes, so section s of a command lies at 8 + 64 + 80 * s from the command's
// start.
struct Section {
    char name[16];
    char segmentName[16];
    uint64_t address;
    uint64_t size;
    uint32_t fileOffset;
    uint32_t alignment;
    uint32_t relocationOffset;
    uint32_t relocationCount;
    uint32_t flags;
    uint32_t reserved[3];
};

// Offsets count from the start of the file, not from a segment, so the tables are read from the
// file copy and not from mapped memory.
struct DyldInfo {
    uint32_t rebaseOffset, rebaseSize;
    uint32_t bindOffset, bindSize;
    uint32_t weakBindOffset, weakBindSize;
    uint32_t lazyBindOffset, lazyBindSize;
    uint32_t exportOffset, exportSize;
};

// Being noreturn lets callers use it as the end of a path: findExport has no return after its last
// call, and a switch case that refuses needs no break.
[[noreturn]] void refuse(const std::string &what)
{
    throw std::runtime_error(what);
}

template <typename T>
T readAt(const std::vector<unsigned char> &file, uint64_t offset)
{
    // Comparing offset first keeps the subtraction from wrapping. In a 100-byte file, a 4-byte
    // read at 98 leaves 2 bytes and is refused.
    if (offset > file.size() || file.size() - offset < sizeof(T))
        refuse("a record runs past the end of the file");
    T value;
    // Copied because a record may lie at any alignment in the file; T must be a plain type that
    // can be filled from raw bytes.
    std::memcpy(&value, file.data() + offset, sizeof(T));
    return value;
}

// A byte stream of opcodes or of the export trie, with its variable-length
// numbers.
struct Stream {
    // The pointers reach into Image::file and own nothing, so that vector must not change while a
    // stream is in use.
    const unsigned char *begin;
    const unsigned char *end;
    const unsigned char *at;

    bool done() const { return at >= end; }
    uint8_t byte()
    {
        if (at >= end)
            refuse("an opcode stream ends inside a record");
        return *at++;
    }
    // Unsigned number, seven bits per byte with the lowest first; the top bit says another byte
    // follows. The bytes 0x90 0x01 give 0x10 | 1 << 7 = 144.
    uint64_t uleb()
    {
        uint64_t value = 0;
        for (int shift = 0;; shift += 7) {
            const uint8_t b = byte();
            // Ten bytes reach shift 63; an eleventh would shift by 70, which is undefined for a
            // 64-bit value.
            if (shift > 63)
                refuse("a number in an opcode stream is too long");
            value |= static_cast<uint64_t>(b & 0x7f) << shift;
            if ((b & 0x80) == 0)
                return value;
        }
    }
    // Signed form of the same encoding, where bit 0x40 of the last byte is the sign.
    int64_t sleb()
    {
        int64_t value = 0;
        int shift = 0;
        uint8_t b;
        do {
            b = byte();
            if (shift > 63)
                refuse("a number in an opcode stream is too long");
            value |= static_cast<int64_t>(b & 0x7f) << shift;
            shift += 7;
        } while (b & 0x80);
        // Fills the bits above those read with ones when the number is negative. The single byte
        // 0x78 gives 120 with shift 7, and or-ing in -128 makes it -8. At shift 64 or more no bits
        // remain to fill.
        if (shift < 64 && (b & 0x40))
            value |= -(static_cast<int64_t>(1) << shift);
        return value;
    }
    std::string text()
    {
        const unsigned char *start = at;
        while (at < end && *at != 0)
            ++at;
        if (at >= end)
            refuse("a name in an opcode stream is not terminated");
        std::string value(reinterpret_cast<const char *>(start), static_cast<size_t>(at - start));
        // Steps over the terminator, so the next read starts at the field after the name.
        ++at;
        return value;
    }
};

// Has no destructor that unmaps base: a successful load leaves the mapping in place when the Image
// goes away, and a failed one must unmap it itself.
struct Image {
    std::vector<unsigned char> file;
    std::vector<Segment> segments;
    std::vector<std::string> libraries;  // by ordinal - 1
    DyldInfo info{};
    bool haveInfo = false;
    unsigned char *base = nullptr;       // where the lowest segment address landed
    uint64_t lowest = 0;
    uint64_t span = 0;

    // Turns an address as written in the bundle into one in this process; valid only after
    // mapSegments. With lowest 0x1000, address 0x5010 becomes base + 0x4010.
    unsigned char *at(uint64_t address) const { return base + (address - lowest); }
    // What must be added to a pointer stored in the bundle. Unsigned arithmetic keeps this right
    // even if base lies below lowest.
    uint64_t slide() const { return reinterpret_cast<uint64_t>(base) - lowest; }

    // A table of size 0 gives a stream that is done at once, so the rebase and bind loops then do
    // nothing.
    Stream stream(uint32_t offset, uint32_t size) const
    {
        if (offset > file.size() || file.size() - offset < size)
            refuse("dyld information lies outside the file");
        return Stream{file.data() + offset, file.data() + offset + size, file.data() + offset};
    }

    // Fixes up `times` pointers from offset in a segment, each 8 + skip
    // bytes after the last, checked to lie in the segment: fix(slot) gets
    // each one's 8 bytes. offset ends past the last.
    template <typename Fix>
    void fixUp(uint64_t segmentIndex, uint64_t &offset, uint64_t times, uint64_t skip, Fix fix) const
    {
        // Opcodes name a segment by its position among the segment commands.
        if (segmentIndex >= segments.size())
            refuse("a fix-up names segment " + std::to_string(segmentIndex) + ", which does not exist");
        const Segment &segment = segments[segmentIndex];
        // Each slot is checked just before it is written, so a refusal may leave earlier slots
        // changed; the caller then drops the whole mapping. From offset 0x10 with times 3 and skip
        // 8, the slots are 0x10, 0x20 and 0x30, and offset ends at 0x40.
        for (uint64_t i = 0; i < times; ++i) {
            if (offset > segment.size || segment.size - offset < 8)
                refuse("a fix-up lies outside segment " + std::string(segment.name, strnlen(segment.name, 16)));
            fix(at(segment.address + offset));
            offset += 8 + skip;
        }
    }
};

void readCommands(Image &image)
{
    const Header header = readAt<Header>(image.file, 0);
    // Compared in this machine's byte order, so a file stored in the opposite order is refused
    // here too.
    if (header.magic != magic64)
        refuse("not a 64-bit Mach-O file");
    if (header.cpuType != cpuHere)
        refuse(std::string("not built for ") + cpuHereName + ", the processor here");
    if (header.fileType != fileTypeBundle)
        refuse("not a bundle (file type " + std::to_string(header.fileType) + ")");
    uint64_t offset = sizeof(Header);
    for (uint32_t c = 0; c < header.commandCount; ++c) {
        const uint32_t command = readAt<uint32_t>(image.file, offset);
        const uint32_t size = readAt<uint32_t>(image.file, offset + 4);
        // Every command starts with its kind and size, 8 bytes. A size of 0 would otherwise leave
        // offset where it is and read the same command again.
        if (size < 8 || offset + size > sizeof(Header) + header.commandBytes)
            refuse("a load command has a bad size");
        switch (command) {
        case commandSegment64: {
            const Segment segment = readAt<Segment>(image.file, offset + 8);
            // fileSize may not exceed size, because mapSegments reserves size bytes and copies
            // fileSize of them.
            if (segment.fileSize > segment.size || segment.fileOffset + segment.fileSize > image.file.size())
                refuse("a segment's file data lies outside the file or the segment");
            for (uint32_t s = 0; s < segment.sectionCount; ++s) {
                const Section section = readAt<Section>(image.file, offset + 8 + sizeof(Segment) + s * sizeof(Section));
                // The low byte of flags is the section's type, the rest are attributes: 0x80000400
                // has type 0, an ordinary section.
                const uint32_t type = section.flags & 0xff;
                const std::string name(section.name, strnlen(section.name, 16));
                // Initialisers, terminators and thread-local storage would need
                // work that a dynamic loader does and this one does not.
                if (type == 0x09 || type == 0x0a || (type >= 0x11 && type <= 0x16))
                    refuse("section " + name + " has type " + std::to_string(type) +
                           " (initialisers or thread-local storage), which this loader cannot follow");
            }
            // Empty segments are kept too, since leaving one out would shift the indexes that the
            // rebase and bind opcodes use.
            image.segments.push_back(segment);
            break;
        }
        // Libraries are stored in command order, because bind ordinals count these commands from
        // 1.
        case commandLoadLibrary: {
            // Counts from the start of the command, not from this field. The name may fill the
            // command without a terminator, hence the bounded length below.
            const uint32_t nameOffset = readAt<uint32_t>(image.file, offset + 8);
            if (nameOffset >= size)
                refuse("a library command's name lies outside it");
            const char *name = reinterpret_cast<const char *>(image.file.data() + offset + nameOffset);
            image.libraries.emplace_back(name, strnlen(name, size - nameOffset));
            break;
        }
        case commandDyldInfo:
        case commandDyldInfoOnly:
            image.info = readAt<DyldInfo>(image.file, offset + 8);
            image.haveInfo = true;
            break;
        case commandSymbolTable:
        case commandDynamicSymbolTable:
        case commandUuid:
        case commandCodeSignature:
        case commandVersionMinMacos:
        case commandFunctionStarts:
        case commandDataInCode:
        case commandSourceVersion:
        case commandBuildVersion:
            break;  // descriptive only: nothing to do when loading
        // Refusing unknown kinds also keeps the ordinals right: another kind of library command,
        // if skipped, would shift every library after it.
        default: {
            char hex[16];
            std::snprintf(hex, sizeof hex, "0x%x", command);
            refuse(std::string("load command ") + hex + " is not one this loader can follow");
        }
        }
        offset += size;
    }
    if (!image.haveInfo)
        refuse("no dyld information (rebase, bind and export tables) in a form this loader follows");
    if (image.segments.empty())
        refuse("no segments");
}

void mapSegments(Image &image)
{
    const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
    uint64_t lowest = UINT64_MAX;
    uint64_t highest = 0;
    for (const Segment &segment : image.segments) {
        if (segment.size == 0)
            continue;
        // mprotect works on whole pages, so a segment that started inside one could not get its
        // own protection. The page size is that of the running system.
        if (segment.address % page != 0)
            refuse("a segment does not start on a page");
        lowest = std::min(lowest, segment.address);
        highest = std::max(highest, segment.address + segment.size);
    }
    image.lowest = lowest;
    // Rounded up to whole pages: with 4096-byte pages, a distance of 0x5100 gives a span of
    // 0x6000.
    image.span = (highest - lowest + page - 1) / page * page;
    // One mapping for all segments keeps their distances, so code that refers to data relative to
    // itself still finds it. Anonymous memory starts as zeros, which supplies the part of a
    // segment beyond its file data. It is writable for the fix-ups and not yet executable.
    void *memory = mmap(nullptr, image.span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (memory == MAP_FAILED)
        refuse("cannot map " + std::to_string(image.span) + " bytes");
    // Set as soon as the mapping exists, since loadMachOBundle unmaps on failure only when base is
    // not null.
    image.base = static_cast<unsigned char *>(memory);
    for (const Segment &segment : image.segments) {
        if (segment.fileSize > 0)
            std::memcpy(image.at(segment.address), image.file.data() + segment.fileOffset, segment.fileSize);
    }
}

// Runs the rebase opcodes as a small state machine: some set the segment and offset, others patch
// slots there and move offset on.
void applyRebases(Image &image)
{
    Stream s = image.stream(image.info.rebaseOffset, image.info.rebaseSize);
    uint64_t segment = 0;
    uint64_t offset = 0;
    bool haveSegment = false;
    auto rebase = [&](uint64_t times, uint64_t skip) {
        if (!haveSegment)
            refuse("a rebase before its segment is set");
        image.fixUp(segment, offset, times, skip, [&](unsigned char *slot) {
            // Copied in and out because a slot need not be aligned. With a slide of
            // 0x7f0000000000, a stored 0x4010 becomes 0x7f0000004010.
            uint64_t pointer;
            std::memcpy(&pointer, slot, 8);
            pointer += image.slide();
            std::memcpy(slot, &pointer, 8);
        });
    };
    while (!s.done()) {
        const uint8_t b = s.byte();
        const uint8_t immediate = b & 0x0f;
        switch (b & 0xf0) {
        case 0x00:  // done
            return;
        case 0x10:  // type
            if (immediate != 1)
                refuse("rebase type " + std::to_string(immediate) + " is not a plain pointer");
            break;
        case 0x20:  // segment and offset
            segment = immediate;
            offset = s.uleb();
            haveSegment = true;
            break;
        case 0x30:
            // The sum wraps at 64 bits, so a very large number moves backwards: adding
            // 0xfffffffffffffff8 goes back 8 bytes.
            offset += s.uleb();
            break;
        case 0x40:
            offset += immediate * 8u;
            break;
        case 0x50:
            rebase(immediate, 0);
            break;
        case 0x60:
            rebase(s.uleb(), 0);
            break;
        case 0x70:
            rebase(1, s.uleb());
            break;
        case 0x80: {
            // Read in its own statement because C++ does not fix the order in which arguments are
            // evaluated; the count comes before the skip in the stream.
            const uint64_t times = s.uleb();
            rebase(times, s.uleb());
            break;
        }
        default:
            refuse("unknown rebase opcode " + std::to_string(b >> 4));
        }
    }
}

// Runs one bind opcode stream. Lazy streams hold one record per symbol, each
// ending in a "done" opcode, so for them "done" does not end the stream.
void applyBinds(Image &image, const Stream &opcodes, bool lazy, const MachOSymbolResolver &resolve)
{
    // A private copy to advance. The state below carries over from one bind to the next, so an
    // opcode need only change what differs.
    Stream s = opcodes;
    int64_t library = 0;
    std::string symbol;
    int64_t addend = 0;
    uint64_t segment = 0;
    uint64_t offset = 0;
    bool haveSegment = false;
    auto bind = [&](uint64_t times, uint64_t skip) {
        if (!haveSegment || symbol.empty())
            refuse("a bind before its segment or symbol is set");
        // Ordinal 1 is libraries[0]. Ordinal 0 is refused here, as is a number so large that it
        // turned negative in the cast.
        if (library < 1 || static_cast<uint64_t>(library) > image.libraries.size())
            refuse("symbol " + symbol + " is bound to library ordinal " + std::to_string(library) +
                   ", which this loader does not follow");
        std::string problem;
        // Asked once per bind opcode, even when that opcode fills many slots, so a resolver may
        // see the same symbol several times.
        void *address = resolve(image.libraries[static_cast<size_t>(library - 1)], symbol, problem);
        if (address == nullptr)
            refuse(problem.empty() ? "unresolved symbol " + symbol : problem);
        const uint64_t value = reinterpret_cast<uint64_t>(address) + static_cast<uint64_t>(addend);
        // Overwrites what the slot held, unlike a rebase, which adds to it.
        image.fixUp(segment, offset, times, skip, [&](unsigned char *slot) { std::memcpy(slot, &value, 8); });
    };
    while (!s.done()) {
        const uint8_t b = s.byte();
        const uint8_t immediate = b & 0x0f;
        switch (b & 0xf0) {
        case 0x00:  // done
            if (!lazy)
                return;
            break;
        case 0x10:
            library = immediate;
            break;
        case 0x20:
            library = static_cast<int64_t>(s.uleb());
            break;
        case 0x30:
            refuse("a bind to a special library (self, main program or flat lookup) is not followed");
        case 0x40:
            // A weak import may be missing at run time and then be null, while bind treats null as
            // a failure. The other flag bits are ignored.
            if (immediate & 0x1)
                refuse("weak import of a symbol is not followed");
            symbol = s.text();
            break;
        case 0x50:
            if (immediate != 1)
                refuse("bind type " + std::to_string(immediate) + " is not a plain pointer");
            break;
        case 0x60:
            addend = s.sleb();
            break;
        case 0x70:
            segment = immediate;
            offset = s.uleb();
            haveSegment = true;
            break;
        case 0x80:
            offset += s.uleb();
            break;
        case 0x90:
            bind(1, 0);
            break;
        case 0xa0:
            bind(1, s.uleb());
            break;
        case 0xb0:
            // The skip is counted in pointers: an immediate of 2 skips 16 bytes, so offset moves
            // on by 24 in all.
            bind(1, immediate * 8u);
            break;
        case 0xc0: {
            const uint64_t times = s.uleb();
            bind(times, s.uleb());
            break;
        }
        default:
            refuse("unknown bind opcode " + std::to_string(b >> 4));
        }
    }
}

// Walks the export trie for name; returns its address relative to the
// Mach-O header.
uint64_t findExport(const Image &image, const std::string &name)
{
    // A node holds the size of its export data, that data, a child count, then for each child an
    // edge string and the child's offset from the start of the trie. For a lone export
    // _mexFunction, the root may have one edge with all 12 characters, leading to the node that
    // holds its address.
    const Stream trie = image.stream(image.info.exportOffset, image.info.exportSize);
    uint64_t node = 0;
    size_t matched = 0;
    // The limit ends a walk that makes no progress, such as an empty edge leading back to its own
    // node.
    for (int depth = 0; depth < 4096; ++depth) {
        Stream s{trie.begin, trie.end, trie.begin + node};
        if (node >= static_cast<uint64_t>(trie.end - trie.begin))
            refuse("the export trie points outside itself");
        const uint64_t terminalSize = s.uleb();
        // Children start after the export data, whose size lets the walk pass over it without
        // decoding it.
        const unsigned char *children = s.at + terminalSize;
        if (matched == name.size()) {
            // The name ends at a node that exports nothing, so it is only the beginning of longer
            // names.
            if (terminalSize == 0)
                break;
            const uint64_t flags = s.uleb();
            if (flags != 0)
                refuse("export " + name + " has flags " + std::to_string(flags) +
                       " (re-export, resolver, thread-local or absolute), which this loader does not follow");
            return s.uleb();
        }
        s.at = children;
        const uint8_t childCount = s.byte();
        bool descended = false;
        for (uint8_t c = 0; c < childCount && !descended; ++c) {
            const std::string edge = s.text();
            // Read even when the edge does not match, so that the stream stands at the next edge.
            const uint64_t child = s.uleb();
            // compare clips to what is left of name, so an edge longer than the rest does not
            // match: with "ab" left, edge "abc" fails.
            if (name.compare(matched, edge.size(), edge) == 0) {
                matched += edge.size();
                node = child;
                descended = true;
            }
        }
        if (!descended)
            break;
    }
    refuse("the bundle does not export " + name);
}

// Must follow all fix-ups, since it can take write access away from segments that they patch.
void protectSegments(const Image &image)
{
    for (const Segment &segment : image.segments) {
        if (segment.size == 0)
            continue;
        int protection = 0;
        // The bits are 1 for read, 2 for write and 4 for execute, so 5 becomes PROT_READ |
        // PROT_EXEC and 0 leaves the segment without access.
        if (segment.protection & 1)
            protection |= PROT_READ;
        if (segment.protection & 2)
            protection |= PROT_WRITE;
        if (segment.protection & 4)
            protection |= PROT_EXEC;
        const uint64_t page = static_cast<uint64_t>(sysconf(_SC_PAGESIZE));
        const uint64_t length = (segment.size + page - 1) / page * page;
        if (mprotect(image.at(segment.address), length, protection) != 0)
            refuse("cannot set the protection of a segment");
        // Code written through the data side must reach the instruction
        // side before it runs (a no-op on x86).
        if (protection & PROT_EXEC) {
            char *start = reinterpret_cast<char *>(image.at(segment.address));
            __builtin___clear_cache(start, start + segment.size);
        }
    }
}

}  // namespace

// problem is written only on failure. With no names asked for, a successful load also returns an
// empty list, and problem is then what tells the two apart.
std::vector<void *> loadMachOBundle(const std::string &path, const std::vector<std::string> &exportNames,
                                    const MachOSymbolResolver &resolve, std::string &problem)
{
    Image image;
    try {
        std::ifstream in(path, std::ios::binary);
        if (!in)
            refuse("cannot open");
        image.file.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        readCommands(image);
        // Checked before anything is mapped, because no later step reads the weak bind table.
        if (image.info.weakBindSize != 0)
            refuse("the bundle has weak bindings, which this loader does not follow");
        mapSegments(image);
        // Rebases come before binds: if a slot has both, the resolved address must win, and the
        // other order would add the slide to it.
        applyRebases(image);
        applyBinds(image, image.stream(image.info.bindOffset, image.info.bindSize), false, resolve);
        applyBinds(image, image.stream(image.info.lazyBindOffset, image.info.lazyBindSize), true, resolve);
        // Export addresses count from the Mach-O header, at the start of the
        // segment that maps the file's first byte.
        uint64_t headerAddress = UINT64_MAX;
        for (const Segment &segment : image.segments) {
            // A segment without file data may also give file offset 0, but it does not hold the
            // header. If several segments qualify, the last one is used.
            if (segment.fileOffset == 0 && segment.fileSize > 0)
                headerAddress = segment.address;
        }
        if (headerAddress == UINT64_MAX)
            refuse("no segment maps the Mach-O header");
        std::vector<void *> addresses;
        for (const std::string &name : exportNames) {
            const uint64_t entry = findExport(image, name);
            // The address must fall inside the mapping before it is turned into a pointer: with
            // lowest 0 and span 0x6000, 0x5fff passes and 0x6000 is refused.
            if (headerAddress + entry < image.lowest || headerAddress + entry >= image.lowest + image.span)
                refuse("export " + name + " lies outside the mapped segments");
            addresses.push_back(image.at(headerAddress + entry));
        }
        protectSegments(image);
        return addresses;
    } catch (const std::exception &error) {
        problem = path + ": " + error.what();
        // base is still null when the failure came before the mapping. Addresses already collected
        // point into this memory, so none are returned.
        if (image.base != nullptr)
            munmap(image.base, image.span);
        return {};
    }
}

void *loadMachOBundle(const std::string &path, const std::string &exportName, const MachOSymbolResolver &resolve,
                      std::string &problem)
{
    const std::vector<void *> addresses = loadMachOBundle(path, std::vector<std::string>{exportName}, resolve, problem);
    // One name was asked for, so success gives exactly one address and an empty list can only mean
    // failure.
    return addresses.empty() ? nullptr : addresses[0];
}
