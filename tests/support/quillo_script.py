"""Shared helpers for the script tests: each test case gets its own QUILLO_HOME
and runs the built programs in it. The build folder is the first argument of
the test script."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

BUILD_DIR = None


def build_dir():
    return BUILD_DIR


def tool_path():
    return os.path.join(BUILD_DIR, "tools", "quillo-tool")


class HomeTestCase(unittest.TestCase):
    """A test case with a fresh QUILLO_HOME, removed afterwards."""

    def setUp(self):
        self.home = tempfile.mkdtemp(prefix="quillo-script-")
        self.addCleanup(shutil.rmtree, self.home, True)
        self.env = dict(os.environ)
        self.env["QUILLO_HOME"] = self.home

    def tool(self, *args, input=None, timeout=120, env=None):
        """Runs quillo-tool; returns the CompletedProcess (text mode)."""
        return subprocess.run([tool_path(), *args], input=input, capture_output=True, text=True,
                              timeout=timeout, env=env or self.env)

    def tool_ok(self, *args, **kwargs):
        result = self.tool(*args, **kwargs)
        self.assertEqual(result.returncode, 0, f"quillo-tool {' '.join(args)}: {result.stderr}")
        return result

    def data_folder(self):
        return os.path.join(self.home, "Documents", "Quillo")


def main():
    global BUILD_DIR
    if len(sys.argv) < 2:
        sys.exit("usage: TEST.py BUILD_DIR")
    BUILD_DIR = os.path.abspath(sys.argv.pop(1))
    unittest.main(verbosity=2)
