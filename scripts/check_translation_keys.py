#!/usr/bin/env python3
"""Checks the translation table against the sources.

Usage: check_translation_keys.py ROOT      (exit 1 and one line per problem when something is wrong)
       check_translation_keys.py --self-test

The table is ROOT/vitrine/resources/translations.json: one object, one key per line, sorted by
key (ordinal), each value a pair [English, Spanish] of non-empty texts whose "{n}" placeholders
are the same set in both languages.

How a translation key is recognised in the sources of keel/, loupe/, pilot/ and vitrine/
(test folders are skipped: tests may ask for missing keys on purpose):

  C++ (.h, .cpp) -- a string literal ("Key", u"Key", QStringLiteral("Key"),
  QString::fromLatin1("Key"), QString::fromUtf8("Key"), QLatin1String("Key")) that is
    * the first argument of LocalizedMessage::Create, Text, FormatText, GetBinding or TrKey
      (vitrine::TrKey marks a key inside a table of records), or of Get / Format on
      LocalizationService::Instance(), or
    * the value of a constant whose name ends in "Key":
          static constexpr const char* TooLongKey = "DeviceNameTooLong";
      so name constants that hold anything else (JSON members, settings names) otherwise.
  QML (.qml, .js) -- the first argument, in double or single quotes, of Tr.t, Tr.format,
  Tr.binding, or LocalizationService.get / .format / .binding.

Keys built at run time (concatenated, looked up from data) are invisible here; keep them few
and name their parts with Key constants. The empty key is the empty message and is ignored.
"""

import json
import os
import re
import sys
import tempfile

TABLE = os.path.join("vitrine", "resources", "translations.json")
SCANNED = ("keel", "loupe", "pilot", "vitrine")
SKIPPED_DIRS = {"tests", "build", ".git"}

_LITERAL = (r'(?:QStringLiteral\(\s*|QString::fromLatin1\(\s*|QString::fromUtf8\(\s*|'
            r'QLatin1String\(\s*|QLatin1StringView\(\s*)?u?"((?:[^"\\]|\\.)*)"')
CPP_PATTERNS = [
    re.compile(r'(?:\bLocalizedMessage::Create|(?<![\w.>:])(?:Text|FormatText|GetBinding|TrKey)|'
               r'::(?:Text|FormatText|GetBinding|TrKey)|(?:\.|->)GetBinding|'
               r'\bInstance\(\)\s*->\s*(?:Get|Format|Lookup))\s*\(\s*' + _LITERAL),
    re.compile(r'\b\w*Key\s*(?:\[\s*\])?\s*(?:=|\{)\s*' + _LITERAL),
]
QML_PATTERN = re.compile(r'\b(?:Tr\.(?:t|format|binding)|LocalizationService\.(?:get|format|binding))'
                         r'\s*\(\s*(?:"((?:[^"\\]|\\.)*)"|\'((?:[^\'\\]|\\.)*)\')')
TABLE_LINE = re.compile(r'^  "((?:[^"\\]|\\.)*)": \[.*\],?$')


def placeholders(text):
    """The set of argument indices of a composite format text; raises ValueError when malformed."""
    found = set()
    i = 0
    while i < len(text):
        c = text[i]
        if c == "{":
            if text.startswith("{{", i):
                i += 2
                continue
            close = text.find("}", i + 1)
            if close < 0:
                raise ValueError("unclosed '{' at %d" % i)
            inner = text[i + 1:close]
            m = re.fullmatch(r"\s*(\d+)\s*(?:,\s*-?\d+\s*)?(?::[^{}]*)?", inner)
            if not m:
                raise ValueError("bad placeholder '{%s}'" % inner)
            found.add(int(m.group(1)))
            i = close + 1
        elif c == "}":
            if text.startswith("}}", i):
                i += 2
                continue
            raise ValueError("stray '}' at %d" % i)
        else:
            i += 1
    return found


def check_table(path):
    """Returns (set of keys, list of problems)."""
    problems = []
    try:
        with open(path, encoding="utf-8") as f:
            raw = f.read()
    except OSError as e:
        return set(), ["%s: cannot be read: %s" % (path, e)]

    pairs_seen = []

    def hook(pairs):
        pairs_seen.append(pairs)
        return dict(pairs)

    try:
        table = json.loads(raw, object_pairs_hook=hook)
    except ValueError as e:
        return set(), ["%s: not valid JSON: %s" % (path, e)]
    if not isinstance(table, dict):
        return set(), ["%s: the table must be one JSON object" % path]
    top = pairs_seen[-1]
    keys = [k for k, _ in top]
    seen = set()
    for k in keys:
        if k in seen:
            problems.append("%s: key %s appears more than once" % (path, k))
        seen.add(k)
    for before, after in zip(keys, keys[1:]):
        if after < before:
            problems.append("%s: keys are not sorted: %s comes after %s" % (path, after, before))
            break
    lines = raw.strip("\n").split("\n")
    if lines[0] != "{" or lines[-1] != "}":
        problems.append("%s: the table must start with a line '{' and end with a line '}'" % path)
    for n, line in enumerate(lines[1:-1], start=2):
        if not TABLE_LINE.match(line):
            problems.append('%s:%d: expected one entry per line:   "Key": ["English", "Spanish"],' % (path, n))
    for key, value in top:
        if not re.fullmatch(r"[A-Z][A-Za-z0-9]*(?:\.[A-Za-z0-9]+)*", key):
            problems.append("%s: key %s is not a PascalCase identifier" % (path, key))
        if (not isinstance(value, list) or len(value) != 2
                or not all(isinstance(t, str) for t in value)):
            problems.append("%s: %s must map to [English, Spanish]" % (path, key))
            continue
        if not value[0] or not value[1]:
            problems.append("%s: %s has an empty text" % (path, key))
        try:
            english, spanish = placeholders(value[0]), placeholders(value[1])
        except ValueError as e:
            problems.append("%s: %s has a malformed format: %s" % (path, key, e))
            continue
        if english != spanish:
            problems.append("%s: placeholders of %s differ: English %s, Spanish %s"
                            % (path, key, sorted(english), sorted(spanish)))
    return set(keys), problems


def used_keys(root):
    """Yields (file, line, key) for every key the sources name."""
    for top in SCANNED:
        base = os.path.join(root, top)
        for folder, dirs, files in os.walk(base):
            dirs[:] = sorted(d for d in dirs if d not in SKIPPED_DIRS and not d.startswith("build"))
            for name in sorted(files):
                path = os.path.join(folder, name)
                if name.endswith((".h", ".cpp")):
                    patterns, qml = CPP_PATTERNS, False
                elif name.endswith((".qml", ".js")):
                    patterns, qml = [QML_PATTERN], True
                else:
                    continue
                with open(path, encoding="utf-8", errors="replace") as f:
                    text = f.read()
                for pattern in patterns:
                    for m in pattern.finditer(text):
                        key = (m.group(1) if m.group(1) is not None else m.group(2)) if qml else m.group(1)
                        if key:
                            line = text.count("\n", 0, m.start()) + 1
                            yield os.path.relpath(path, root), line, key


def check(root):
    keys, problems = check_table(os.path.join(root, TABLE))
    for path, line, key in used_keys(root):
        if key not in keys:
            problems.append("%s:%d: translation key %s is missing from %s" % (path, line, key, TABLE))
    return problems


def self_test():
    """Builds a small tree with known faults and checks that exactly those are reported."""
    files = {
        TABLE: '{\n'
               '  "BadKey": ["{0} of {1}", "{0} de"],\n'
               '  "PresentKey": ["Present", "Presente"],\n'
               '  "SwappedKey": ["{0} then {1}", "{1} luego {0}"]\n'
               '}\n',
        "keel/terminal/a.cpp": 'auto m = LocalizedMessage::Create(QStringLiteral("MissingKey"), {});\n'
                               'auto e = LocalizedMessage::Create(QStringLiteral(""));\n'
                               'auto r = RowText("NotAKey");\n',
        "keel/terminal/a.h": 'static constexpr const char* TitleKey = "ConstMissing";\n'
                             'static constexpr const char* OtherKey = "PresentKey";\n',
        "vitrine/shell/b.cpp": 'label = Text(u"SwappedKey") + FormatText(QString::fromLatin1("FormatMissing"), 1);\n'
                               'auto k = TrKey("RecordMissing");\n'
                               'auto d = LocalizationService::Instance()->Get(QStringLiteral("DirectMissing"));\n',
        "vitrine/views/A.qml": 'Text { text: Tr.t("PresentKey") }\nText { text: Tr.format(\'QmlMissing\', [1]) }\n',
        "vitrine/tests/shell/t.cpp": 'Text("TestOnlyKey");\n',
    }
    expected = {
        "placeholders of BadKey differ",
        "keel/terminal/a.cpp:1: translation key MissingKey",
        "keel/terminal/a.h:1: translation key ConstMissing",
        "vitrine/shell/b.cpp:1: translation key FormatMissing",
        "vitrine/shell/b.cpp:2: translation key RecordMissing",
        "vitrine/shell/b.cpp:3: translation key DirectMissing",
        "vitrine/views/A.qml:2: translation key QmlMissing",
    }
    failures = []
    with tempfile.TemporaryDirectory() as root:
        for rel, content in files.items():
            path = os.path.join(root, rel)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with open(path, "w", encoding="utf-8") as f:
                f.write(content)
        problems = check(root)
        for want in expected:
            if not any(want in p for p in problems):
                failures.append("not reported: " + want)
        for p in problems:
            if not any(want in p for want in expected):
                failures.append("reported without cause: " + p)

        # A table out of order, with a duplicate and a malformed format.
        with open(os.path.join(root, TABLE), "w", encoding="utf-8") as f:
            f.write('{\n  "B": ["b", "b"],\n  "A": ["{0", "{0}"],\n  "A": ["a", "a"]\n}\n')
        problems = check_table(os.path.join(root, TABLE))[1]
        for want in ("not sorted", "more than once", "malformed format"):
            if not any(want in p for p in problems):
                failures.append("not reported: " + want)
    for f in failures:
        print("self-test: " + f)
    print("self-test: %s" % ("failed" if failures else "passed"))
    return 1 if failures else 0


def main(argv):
    if len(argv) == 2 and argv[1] == "--self-test":
        return self_test()
    if len(argv) != 2:
        print(__doc__)
        return 2
    problems = check(argv[1])
    for p in problems:
        print(p)
    if problems:
        print("%d translation problem(s); see the convention at the top of %s" % (len(problems), argv[0]))
        return 1
    print("translation keys: all present")
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
