#!/usr/bin/env python3
"""Prints what python-docx reads from a Word document: the text of every paragraph and the size
(EMU) of every inline picture, as one JSON object."""

import json
import sys

import docx

document = docx.Document(sys.argv[1])
print(json.dumps({
    "paragraphs": [p.text for p in document.paragraphs],
    "pictures": [[shape.width, shape.height] for shape in document.inline_shapes],
}))
