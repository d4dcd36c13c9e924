"""quillo-tool loads only what it uses: no window-system libraries, and
OpenSSL only when the mail code needs TLS or its password digest."""

import os
import re
import subprocess
import sys
import tempfile
import wave

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "support"))
import quillo_script  # noqa: E402

WINDOW_SYSTEM = ("libSDL2", "libfreetype", "libfontconfig", "libpng")
OPENSSL = ("libssl", "libcrypto")


def linked_libraries(program):
    result = subprocess.run(["ldd", program], capture_output=True, text=True, check=True)
    return [line.split()[0] for line in result.stdout.splitlines() if line.strip()]


class ToolLinksTest(quillo_script.HomeTestCase):
    def test_tool_links_neither_the_window_system_nor_openssl(self):
        libraries = linked_libraries(quillo_script.tool_path())
        self.assertTrue(any(name.startswith("libc.so") for name in libraries), libraries)
        for name in libraries:
            for unwanted in WINDOW_SYSTEM + OPENSSL:
                self.assertFalse(name.startswith(unwanted), f"quillo-tool links {name}")

    def test_encode_loads_no_openssl(self):
        with tempfile.TemporaryDirectory() as folder:
            source = os.path.join(folder, "in.wav")
            with wave.open(source, "wb") as out:
                out.setnchannels(1)
                out.setsampwidth(2)
                out.setframerate(8000)
                out.writeframes(bytes(3200))
            env = dict(self.env, LD_DEBUG="files")
            result = self.tool_ok("encode", source, os.path.join(folder, "out.wav"), env=env)
            loaded = re.findall(r"file=(\S+)", result.stderr)
            self.assertTrue(any("libc.so" in name for name in loaded), result.stderr[:2000])
            for name in loaded:
                for unwanted in OPENSSL:
                    self.assertNotIn(unwanted, name)

    def test_only_the_network_code_loads_openssl(self):
        build = quillo_script.build_dir()
        archives = {
            "quillo_platform": os.path.join(build, "platform", "libquillo_platform.a"),
            "quillo_audio": os.path.join(build, "audio", "libquillo_audio.a"),
            "quillo_capture": os.path.join(build, "capture", "libquillo_capture.a"),
        }
        for name, archive in archives.items():
            self.assertTrue(os.path.exists(archive), archive)
            symbols = subprocess.run(["nm", "-u", "-C", archive], capture_output=True, text=True, check=True).stdout
            self.assertNotRegex(symbols, r"\b(SSL_|EVP_|ERR_|LoadOpenSsl)", f"{name} uses OpenSSL")
        net = os.path.join(build, "platform", "net", "libquillo_net.a")
        defined = subprocess.run(["nm", "--defined-only", "-C", net], capture_output=True, text=True, check=True).stdout
        self.assertIn("LoadOpenSsl", defined)


if __name__ == "__main__":
    quillo_script.main()
