#!/usr/bin/env python3
"""Runs a command with TIOCSTI refused, as Linux refuses it to users where
dev.tty.legacy_tiocsti is 0: a seccomp filter fails every ioctl(TIOCSTI)
with EIO (what the kernel then returns) and lets everything else through.

Usage: no_tiocsti.py COMMAND [ARG...]
"""
import ctypes
import os
import platform
import struct
import sys

PR_SET_NO_NEW_PRIVS = 38
PR_SET_SECCOMP = 22
SECCOMP_MODE_FILTER = 2
SECCOMP_RET_ALLOW = 0x7FFF0000
SECCOMP_RET_ERRNO = 0x00050000
EIO = 5
TIOCSTI = 0x5412
ARCHES = {"x86_64": (0xC000003E, 16), "aarch64": (0xC00000B7, 29)}

# struct seccomp_data: nr (0), arch (4), instruction pointer (8), args (16 + 8 n).
BPF_LD_W_ABS = 0x20
BPF_JEQ_K = 0x15
BPF_RET_K = 0x06


def instruction(code, jt, jf, k):
    return struct.pack("HBBI", code, jt, jf, k)


def main():
    arch, ioctl = ARCHES[platform.machine()]
    program = b"".join([
        instruction(BPF_LD_W_ABS, 0, 0, 4),
        instruction(BPF_JEQ_K, 1, 0, arch),
        instruction(BPF_RET_K, 0, 0, SECCOMP_RET_ALLOW),
        instruction(BPF_LD_W_ABS, 0, 0, 0),
        instruction(BPF_JEQ_K, 0, 3, ioctl),
        instruction(BPF_LD_W_ABS, 0, 0, 24),  # the request, low 32 bits
        instruction(BPF_JEQ_K, 0, 1, TIOCSTI),
        instruction(BPF_RET_K, 0, 0, SECCOMP_RET_ERRNO | EIO),
        instruction(BPF_RET_K, 0, 0, SECCOMP_RET_ALLOW),
    ])
    filters = ctypes.create_string_buffer(program)
    fprog = struct.pack("HxxxxxxQ", len(program) // 8, ctypes.addressof(filters))
    fprog_buffer = ctypes.create_string_buffer(fprog)
    libc = ctypes.CDLL(None, use_errno=True)
    libc.prctl.argtypes = [ctypes.c_int] + [ctypes.c_ulong] * 4
    if libc.prctl(PR_SET_NO_NEW_PRIVS, 1, 0, 0, 0) != 0 or \
            libc.prctl(PR_SET_SECCOMP, SECCOMP_MODE_FILTER, ctypes.addressof(fprog_buffer), 0, 0) != 0:
        sys.exit("no_tiocsti: cannot install the filter: " + os.strerror(ctypes.get_errno()))
    os.execvp(sys.argv[1], sys.argv[1:])


main()
