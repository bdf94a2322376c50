#!/usr/bin/env python3
"""Fails when a built library links a library it must stay free of.

Usage: check_library_links.py LIBRARY FORBIDDEN [--control LIBRARY] [--links FILE TARGET]

LIBRARY is a built shared object; FORBIDDEN a library's name as its file begins (Qt6Network).
It fails when LIBRARY names FORBIDDEN among its needed libraries, or when it leaves undefined
a symbol of one of FORBIDDEN's classes (so a use that only another library satisfies at run
time is caught too). The linker drops a library nothing uses, so the build's own word counts
as well: FILE lists the targets LIBRARY links (bridge_write_link_closure), and TARGET, the
forbidden one's CMake name (Qt6::Network), must not be among them. The control, a library
that does link FORBIDDEN, must be caught by the same reading, which proves the check sees
what it looks for.
"""

import argparse
import re
import subprocess
import sys

# What the classes and functions of a forbidden library are called.
CLASS_PATTERNS = {
    "Qt6Network": re.compile(
        r"\b(QAbstractSocket|QTcpSocket|QTcpServer|QUdpSocket|QSsl\w*|QNetwork\w*|QHostAddress|"
        r"QHostInfo|QDnsLookup|QLocalSocket|QLocalServer|QHttp\w*|QAuthenticator|QDtls\w*)\b"),
    # OpenSSL's libcrypto: its C functions.
    "crypto": re.compile(r"^(EVP|RAND|BIO|PEM|BN|ECDSA|ERR|CRYPTO|OPENSSL|i2d|d2i)_\w+"),
}


def needed(library):
    output = subprocess.run(["readelf", "--dynamic", "--wide", library],
                            capture_output=True, text=True, check=True).stdout
    return re.findall(r"\(NEEDED\)\s+Shared library: \[([^\]]+)\]", output)


def undefined_symbols(library):
    output = subprocess.run(["nm", "--dynamic", "--undefined-only", "--demangle", library],
                            capture_output=True, text=True, check=True).stdout
    return [line.split(None, 1)[-1] for line in output.splitlines() if line.strip()]


def links(library, forbidden):
    """What in LIBRARY ties it to FORBIDDEN (empty when nothing)."""
    found = ["needs " + n for n in needed(library) if n.startswith("lib" + forbidden + ".")]
    pattern = CLASS_PATTERNS.get(forbidden)
    if pattern is not None:
        found += ["uses " + s for s in undefined_symbols(library) if pattern.search(s)]
    return found


def main(argv):
    parser = argparse.ArgumentParser(add_help=False)
    parser.add_argument("library")
    parser.add_argument("forbidden")
    parser.add_argument("--control")
    parser.add_argument("--links", nargs=2, metavar=("FILE", "TARGET"))
    try:
        args = parser.parse_args(argv[1:])
    except SystemExit:
        print(__doc__.strip().splitlines()[2])
        return 2
    if args.control and not links(args.control, args.forbidden):
        print("the check saw no link to %s in %s, which has one" % (args.forbidden, args.control))
        return 1
    found = links(args.library, args.forbidden)
    if args.links:
        with open(args.links[0]) as f:
            targets = [line.strip() for line in f if line.strip()]
        if args.links[1] in targets:
            found.append("is linked with %s by the build" % args.links[1])
    for line in found[:20]:
        print("%s %s" % (args.library, line))
    if found:
        return 1
    print("%s links nothing of %s" % (args.library, args.forbidden))
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
