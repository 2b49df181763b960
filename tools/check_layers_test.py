"""Checks of tools/check_layers.py on small planted trees: downward includes pass, an upward
include, an include across one level and a folder missing from the table fail with file:line."""

import contextlib
import io
import os
import sys
import tempfile
import unittest

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
import check_layers  # noqa: E402


class CheckLayersTest(unittest.TestCase):
    def setUp(self):
        self._dir = tempfile.TemporaryDirectory()
        self.root = self._dir.name
        self.write("engine/core/world.h", '#include "engine/log/log.h"\n')
        self.write("engine/log/log.h", "#pragma once\n")
        self.write("client/core/msg_center.h", '#include "client/diagnostics/log_w.h"\n#include "engine/core/world.h"\n')
        self.write("client/diagnostics/log_w.h", '#include "engine/log/log.h"\n')
        self.write("client/battle/flow/battle_end.cpp",
                   '#include "client/core/msg_center.h"\n#include "app_settings/stage_settings.h"\n#include <vector>\n')
        self.write("client/ui/battle/view_battle.cpp", '#include "client/battle/flow/battle_end.h"\n#include "view_battle.h"\n')
        self.write("client/ui/battle/view_battle.h", "#pragma once\n")
        self.write("app/cli.cpp", '#include "client/ui/battle/view_battle.h"\n')

    def tearDown(self):
        self._dir.cleanup()

    def write(self, rel, text):
        path = os.path.join(self.root, rel)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)

    def run_main(self):
        out = io.StringIO()
        with contextlib.redirect_stdout(out), contextlib.redirect_stderr(io.StringIO()):
            code = check_layers.main(["--root", self.root])
        return code, out.getvalue()

    def test_downward_includes_pass(self):
        self.assertEqual(self.run_main(), (0, ""))

    def test_violations_name_the_file_and_line(self):
        cases = [
            # (file, text, expected start of the report line)
            ("client/core/game_params.cpp", '// x\n#include "client/ui/battle/view_battle.h"\n',
             'client/core/game_params.cpp:2: client/core includes "client/ui/battle/view_battle.h" of client/ui, '
             "a higher level"),
            ("client/battle/player/player_states.cpp", '#include "client/ui/global_helper.h"\n',
             "client/battle/player/player_states.cpp:1: client/battle includes"),
            ("engine/ui/ui_package.cpp", '#include "client/core/msg_center.h"\n',
             "engine/ui/ui_package.cpp:1: engine/ui includes"),
            ("engine/tween/tweener.cpp", '#include "engine/assets/loader.h"\n',
             'engine/tween/tweener.cpp:1: engine/tween includes "engine/assets/loader.h" of engine/assets, '
             "a folder on the same level"),
            ("client/diagnostics/log_w.cpp", '#include "../core/msg_center.h"\n',
             "client/diagnostics/log_w.cpp:1: client/diagnostics includes"),
            ("client/core/pool.h", '#include "ui_binders/common_binder.h"\n', "client/core/pool.h:1: client/core includes"),
            ("client/gadgets/x.cpp", "\n", "client/gadgets/x.cpp:1: folder client/gadgets is not in the layer table"),
        ]
        for rel, text, expected in cases:
            with self.subTest(rel=rel):
                self.write(rel, text)
                code, out = self.run_main()
                self.assertEqual(code, 1)
                self.assertEqual(len(out.splitlines()), 1, out)
                self.assertTrue(out.startswith(expected), out)
                os.remove(os.path.join(self.root, rel))

    def test_the_repository_passes(self):
        repo = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
        self.assertEqual(check_layers.check(repo), [])


if __name__ == "__main__":
    unittest.main()
