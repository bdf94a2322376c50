#!/usr/bin/env python3
"""Fails when a file is written other than through platform's one writer.

Usage: check_file_writers.py ROOT       (exit 1 and the findings when there are any)
       check_file_writers.py --self-test

A buffered writer hides a short write (a full disk, a file size limit) in a flush nobody
checks, and a QSaveFile then replaces a good file with a cut one. So every C++ file of the
libraries and the program (tests, fuzzers and the test peers aside) is read for a QSaveFile,
a QFile (or QTemporaryFile) opened for writing, std::ofstream and fopen for writing; only
platform/ may hold them. A file replaced goes through platform::AtomicFileWriter or
SaveFileAtomically; an appended log (the crash log, the agent run history) through
platform::AppendToFile, which checks each append; ALLOWED names what is written in place on
purpose, with the reason.
"""

import os
import re
import sys
import tempfile

SCANNED = ("keel", "ledger", "loupe", "pilot", "vitrine", "harbor")
SKIPPED = {"tests", "fuzz", "views", "resources"}
SOURCE_SUFFIXES = (".h", ".cpp")

# (path, why it may open a file for writing itself)
ALLOWED = {
    "keel/backup/library_backup_service_steps.cpp":
        "the save file's partial download, held under a lock while it grows, opened unbuffered so"
        " the data connection's check of every write sees a short one, and compared with the"
        " host's size before it is renamed",
    "pilot/history/speech_model_downloader.cpp":
        "the model's temporary download, every write and the flush checked, renamed over the model"
        " only when whole and its digest matches",
}

SAVE_FILE = re.compile(r"\bQSaveFile\b")
FILE_DECLARATION = re.compile(r"\b(?:QFile|QTemporaryFile)\s+(\w+)\s*[({;]")
WRITE_MODE = re.compile(r"\b(?:WriteOnly|ReadWrite|Append|Truncate|NewOnly)\b")
STREAM = re.compile(r"\b(?:std::)?ofstream\b")
FOPEN = re.compile(r"\bfopen\s*\([^;]*\"[wa+]")
COMMENT = re.compile(r"//[^\n]*|/\*.*?\*/", re.S)


def strip_comments(text):
    # Comments keep their line breaks, so line numbers stay right.
    return COMMENT.sub(lambda m: "\n" * m.group(0).count("\n"), text)


def findings_in(text):
    """[(line, what)] for one file's text."""
    text = strip_comments(text)
    found = []

    def line_of(offset):
        return text.count("\n", 0, offset) + 1

    for m in SAVE_FILE.finditer(text):
        found.append((line_of(m.start()), "QSaveFile"))
    for m in STREAM.finditer(text):
        found.append((line_of(m.start()), "std::ofstream"))
    for m in FOPEN.finditer(text):
        found.append((line_of(m.start()), "fopen for writing"))
    for m in FILE_DECLARATION.finditer(text):
        name = m.group(1)
        opens = re.compile(r"\b" + re.escape(name) + r"\s*(?:\.|->)\s*open\s*\(([^;]*)\)")
        for o in opens.finditer(text, m.start()):
            if WRITE_MODE.search(o.group(1)):
                found.append((line_of(o.start()), "QFile %s opened for writing" % name))
    return sorted(set(found))


def check(root):
    problems = []
    for library in SCANNED:
        base = os.path.join(root, library)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED)
            for f in sorted(files):
                if not f.endswith(SOURCE_SUFFIXES):
                    continue
                path = os.path.join(folder, f)
                relative = os.path.relpath(path, root).replace(os.sep, "/")
                if relative in ALLOWED:
                    continue
                with open(path, encoding="utf-8", errors="replace") as source:
                    text = source.read()
                for line, what in findings_in(text):
                    problems.append("%s:%d: %s outside platform: write through platform/atomic_file.h"
                                    % (relative, line, what))
    return problems


def self_test():
    failures = []
    with tempfile.TemporaryDirectory() as root:
        def write(path, text):
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)

        write("keel/a/saver.cpp", "#include <QSaveFile>\nvoid f() { QSaveFile file(p); }\n")
        write("loupe/b/writer.cpp",
              "void f()\n{\n    QFile out(path);\n    out.open(QIODevice::WriteOnly | QIODevice::Truncate);\n}\n")
        write("pilot/c/stream.cpp", "void f() { std::ofstream s(path); FILE* g = fopen(p, \"a\"); }\n")
        write("vitrine/d/member.h", "class A {\n    QFile m_log;\n    void g() { m_log.open(QIODevice::Append); }\n};\n")
        # Reading, a buffer, a comment, a test and platform itself pass.
        write("keel/e/reader.cpp",
              "void f()\n{\n    QFile in(p);\n    in.open(QIODevice::ReadOnly);\n    QBuffer b;\n"
              "    b.open(QIODevice::WriteOnly);\n    // a QSaveFile would hide a short write\n}\n")
        write("keel/tests/e/writer_test.cpp", "QSaveFile file(p);\n")
        write("platform/src/atomic_file.cpp", "QSaveFile file(p);\n")
        write("keel/backup/library_backup_service_steps.cpp",
              "void f() { QFile file(p); file.open(QIODevice::WriteOnly); }\n")
        problems = check(root)
        expected = {
            "keel/a/saver.cpp:1", "keel/a/saver.cpp:2", "loupe/b/writer.cpp:4", "pilot/c/stream.cpp:1",
            "vitrine/d/member.h:3",
        }
        seen = {":".join(p.split(":")[:2]) for p in problems}
        if seen != expected:
            failures.append("expected %s, saw %s" % (sorted(expected), problems))
        if sum(1 for p in problems if p.startswith("pilot/c/stream.cpp")) != 2:
            failures.append("the stream and the fopen are two findings: %s" % problems)
    for failure in failures:
        print("self-test: " + failure)
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__.strip().splitlines()[2])
        return 2
    problems = check(argv[1])
    for problem in problems:
        print(problem)
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
