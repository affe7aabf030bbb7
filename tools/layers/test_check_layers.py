#!/usr/bin/env python3
"""The layer check on small trees: a probe that breaks each rule is caught,
code that keeps to its layers passes."""

import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


def write(root, relative, text):
    path = os.path.join(root, relative)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as file:
        file.write(text)


class IncludeRules(unittest.TestCase):
    def breaches(self, files):
        with tempfile.TemporaryDirectory(prefix="rv-layers-") as root:
            for relative, text in files.items():
                write(root, relative, text)
            return check_layers.include_breaches(root)

    def test_code_that_keeps_to_its_layers_passes(self):
        self.assertEqual(
            self.breaches(
                {
                    "linker/import.cpp": '#include "linker/import.h"\n#include "linker/check/notes_check.h"\n'
                    '#include "shared/value.h"\n#include <string>\n#include <cstdint>  // int64_t\n',
                    "linker/check/notes_check.cpp": '#include "shared/forms.h"\n',
                    "shared/tests/value_test.cpp": "#include <gtest/gtest.h>\n",
                    "settings_tool/tests/support.h": '#include "platform/ui_headless/desktop_ui.h"\n',
                }
            ),
            [],
        )

    def test_each_probe_is_caught_with_its_file_and_line(self):
        cases = [
            ("linker/import.cpp", '#include "platform/notes/dxl.h"\n', "platform/notes/dxl.h"),
            ("linker/import.cpp", "#include <pugixml.hpp>\n", "<pugixml.hpp>"),
            ("shared/value.cpp", "#include <QString>\n", "<QString>"),
            ("shared/value.cpp", '#include "linker/import.h"\n', "linker/import.h"),
            ("linker/check/welcome.cpp", '#include "linker/linker_context.h"\n', "linker/linker_context.h"),
            ("settings_tool/frm.cpp", '#include "linker/import.h"\n', "linker/import.h"),
            ("icon_installer/glyphset.h", '#include "shared/testing/run_process.h"\n', "shared/testing"),
            ("linker/import.h", '  #  include "platform/mindmanager/map.h"\n', "platform/mindmanager"),
        ]
        for file, text, named in cases:
            with self.subTest(file=file, include=named):
                found = self.breaches({file: "// x\n" + text})
                self.assertEqual(len(found), 1, found)
                self.assertIn(f"{file}:2", found[0])
                self.assertIn(named, found[0])


class LinkRules(unittest.TestCase):
    def test_links_within_the_layers_pass(self):
        links = {
            "rv_shared": [],
            "rv_linker": ["rv_shared", "rv_linker_check"],
            "rv_notes_standin": ["rv_formula", "rv_desktop", "pugixml::pugixml"],
        }
        self.assertEqual(check_layers.link_breaches(links), [])

    def test_a_link_the_layer_may_not_use_is_caught(self):
        cases = [
            ({"rv_linker": ["rv_shared", "rv_notes_standin"]}, "rv_linker links rv_notes_standin"),
            ({"rv_shared": ["Qt6::Widgets"]}, "rv_shared links Qt6::Widgets"),
            ({"rv_settings_tool": ["rv_shared", "pugixml::pugixml"]}, "pugixml"),
            ({"rv_desktop": ["rv_shared", "rv_linker"]}, "rv_desktop links rv_linker"),
        ]
        for links, named in cases:
            with self.subTest(named=named):
                found = check_layers.link_breaches(links)
                self.assertEqual(len(found), 1, found)
                self.assertIn(named, found[0])

    def test_the_links_file_cmake_writes(self):
        with tempfile.TemporaryDirectory(prefix="rv-layers-") as root:
            write(root, "links.txt", "rv_shared=\nrv_linker=rv_shared;rv_linker_check\n\n")
            self.assertEqual(
                check_layers.read_links(os.path.join(root, "links.txt")),
                {"rv_shared": [], "rv_linker": ["rv_shared", "rv_linker_check"]},
            )


if __name__ == "__main__":
    unittest.main()
