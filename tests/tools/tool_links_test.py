"""quillo-tool loads only what it uses: no window-system libraries, and
OpenSSL only for the mail code's network streams."""

import os
import re
import subprocess
import sys
import unittest

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402

WINDOW_SYSTEM = ("libSDL2", "libfreetype", "libfontconfig", "libpng")


def linked_libraries(program):
    result = subprocess.run(["ldd", program], capture_output=True, text=True, check=True)
    return [line.split()[0] for line in result.stdout.splitlines() if line.strip()]


def undefined_symbols(archive):
    result = subprocess.run(["nm", "-u", "-C", archive], capture_output=True, text=True, check=True)
    return result.stdout


class ToolLinksTest(unittest.TestCase):
    def test_tool_links_no_window_system(self):
        libraries = linked_libraries(quillo_script.tool_path())
        self.assertTrue(any(name.startswith("libc.so") for name in libraries), libraries)
        for name in libraries:
            for unwanted in WINDOW_SYSTEM:
                self.assertFalse(name.startswith(unwanted), f"quillo-tool links {name}")

    def test_only_the_network_code_calls_openssl(self):
        build = quillo_script.build_dir()
        archives = {
            "quillo_platform": os.path.join(build, "platform", "libquillo_platform.a"),
            "quillo_audio": os.path.join(build, "audio", "libquillo_audio.a"),
            "quillo_capture": os.path.join(build, "capture", "libquillo_capture.a"),
            "quillo_net": os.path.join(build, "platform", "net", "libquillo_net.a"),
        }
        openssl = re.compile(r"^\s*U (SSL_|TLS_|X509_|ERR_|OPENSSL_)", re.MULTILINE)
        for name, archive in archives.items():
            self.assertTrue(os.path.exists(archive), archive)
            calls = openssl.findall(undefined_symbols(archive))
            if name == "quillo_net":
                self.assertTrue(calls, "the network streams speak TLS through OpenSSL")
            else:
                self.assertEqual(calls, [], f"{name} calls OpenSSL")


if __name__ == "__main__":
    quillo_script.main()
