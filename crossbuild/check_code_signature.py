#!/usr/bin/env python3
"""Checks the ad-hoc code signature of an arm64 Mach-O bundle from the file
itself, independently of the linker that wrote it: the signature's code
directory must cover every byte before the signature, in pages whose
SHA-256 hashes it lists, and each listed hash must be the hash of that page
as the file holds it now. Apple silicon refuses to run a page whose hash
does not match.

Usage: check_code_signature.py BUNDLE    (exit 0 when the signature holds)
"""
import hashlib
import struct
import sys

LC_CODE_SIGNATURE = 0x1D
SUPERBLOB_MAGIC = 0xFADE0CC0
CODE_DIRECTORY_MAGIC = 0xFADE0C02
CODE_DIRECTORY_SLOT = 0
HASH_SHA256 = 2


def fail(path, why):
    print(f"{path}: {why}")
    sys.exit(1)


def signature_range(path, data):
    """The file offset and size that LC_CODE_SIGNATURE names."""
    magic, _, _, _, count, _, _, _ = struct.unpack_from("<8I", data, 0)
    if magic != 0xFEEDFACF:
        fail(path, "not a 64-bit Mach-O file")
    offset = 32
    for _ in range(count):
        command, size = struct.unpack_from("<2I", data, offset)
        if command == LC_CODE_SIGNATURE:
            return struct.unpack_from("<2I", data, offset + 8)
        offset += size
    fail(path, "no code signature (LC_CODE_SIGNATURE)")


def main():
    path = sys.argv[1]
    data = open(path, "rb").read()
    start, size = signature_range(path, data)
    if start + size > len(data):
        fail(path, "the signature runs past the end of the file")
    magic, _, count = struct.unpack_from(">3I", data, start)
    if magic != SUPERBLOB_MAGIC:
        fail(path, "the signature is not a signature blob")
    directory = None
    for index in range(count):
        slot, offset = struct.unpack_from(">2I", data, start + 12 + 8 * index)
        if slot == CODE_DIRECTORY_SLOT:
            directory = start + offset
    if directory is None:
        fail(path, "the signature holds no code directory")
    (magic, _, _, flags, hash_offset, _, _, code_slots, code_limit, hash_size, hash_type, _,
     page_log2) = struct.unpack_from(">9I4B", data, directory)
    if magic != CODE_DIRECTORY_MAGIC:
        fail(path, "the code directory has the wrong magic")
    if hash_type != HASH_SHA256 or hash_size != 32:
        fail(path, f"the code directory hashes with type {hash_type}, not SHA-256")
    if code_limit != start:
        fail(path, f"the signature covers {code_limit} bytes, not the {start} before it")
    page = 1 << page_log2
    if code_slots != (code_limit + page - 1) // page:
        fail(path, f"{code_slots} page hashes for {code_limit} bytes in pages of {page}")
    for slot in range(code_slots):
        listed = data[directory + hash_offset + slot * 32:directory + hash_offset + (slot + 1) * 32]
        actual = hashlib.sha256(data[slot * page:min((slot + 1) * page, code_limit)]).digest()
        if listed != actual:
            fail(path, f"page {slot} (bytes {slot * page} to {min((slot + 1) * page, code_limit) - 1}) "
                       "does not match its hash in the signature")
    print(f"{path}: {code_slots} pages of {page} bytes match the signature (flags {flags:#x})")


if __name__ == "__main__":
    main()
