"""The installation: cmake --install of the build tree into a scratch prefix, the driver
registered from the installed template with odbcinst into a private configuration, and the
sample queried through isql with a connect string, as the README shows.

Run as: install_test.py <build dir>. CTest sets ZOR_SOURCE_DIR; in a sanitizer build it preloads
the sanitizer runtimes for the hosts (LD_PRELOAD), which this test gives to isql alone.
"""
import os
import subprocess
import sys
import tempfile
import unittest

import e2e

BUILD_DIR = sys.argv.pop(1)
QUERY = "select tag, diameter from pipe where diameter > 0.1 order by tag"


def run(args, env, stdin=None):
    """The output of a command that must succeed."""
    done = subprocess.run(args, input=stdin, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, timeout=300)
    out = done.stdout.decode("utf-8", "replace")
    if done.returncode != 0:
        raise AssertionError("%s answered %d:\n%s" % (args[0], done.returncode, out))
    return out


class InstallTest(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.scratch = tempfile.TemporaryDirectory(prefix="zor-install-")
        cls.prefix = os.path.join(cls.scratch.name, "prefix")
        cls.config = os.path.join(cls.scratch.name, "odbc")
        os.mkdir(cls.config)
        for name in ("odbcinst.ini", "odbc.ini"):
            open(os.path.join(cls.config, name), "w").close()
        cls.tools_env = dict(os.environ, ODBCSYSINI=cls.config,
                             ODBCINI=os.path.join(cls.config, "odbc.ini"))
        cls.tools_env.pop("LD_PRELOAD", None)
        cls.tools_env.pop("OMBRIX_REGISTRY", None)
        run(["cmake", "--install", BUILD_DIR, "--prefix", cls.prefix], cls.tools_env)
        cls.lib = os.path.join(cls.prefix, "lib", "ombrix")
        cls.template = os.path.join(cls.prefix, "share", "ombrix", "odbcinst.ini.template")
        run(["odbcinst", "-i", "-d", "-f", cls.template], cls.tools_env)

    @classmethod
    def tearDownClass(cls):
        cls.scratch.cleanup()

    def test_template_names_the_installed_driver(self):
        with open(os.path.join(self.config, "odbcinst.ini")) as f:
            registered = f.read()
        self.assertIn("[ZorODBC]", registered)
        self.assertIn("Driver=" + os.path.join(self.lib, "libZorODBC.so"), registered)

    def test_registry_names_installed_servers_only(self):
        with open(os.path.join(self.lib, "ombrix.reg")) as f:
            servers = [l.split('"')[1] for l in f if l.startswith('@="/')]
        self.assertGreater(len(servers), 100)
        for server in servers:
            with self.subTest(server=server):
                self.assertTrue(server.startswith(self.lib + "/"))
                self.assertTrue(os.path.isfile(server))
        self.assertIn(os.path.join(self.lib, "xlate", "libdgnxfer.so"), servers)

    def test_libraries_find_one_another_in_the_prefix(self):
        for path in ("libZorODBC.so", "libshapeauto3d.so", "xlate/libdgnxfer.so", "xlate/xlate_host"):
            with self.subTest(path=path):
                out = run(["ldd", os.path.join(self.lib, path)], self.tools_env)
                ours = [l.split("=>")[1].split()[0] for l in out.splitlines() if "libzor_" in l]
                self.assertTrue(ours, out)
                for found in ours:
                    self.assertIn(os.path.realpath(os.path.dirname(found)),
                                  (self.lib, os.path.join(self.lib, "xlate")))

    def test_translators_lie_together(self):
        for name in ("libdgnconv3.so", "libdgnconv.so", "libdgnxfer.so", "dgnxfer.drx",
                     "dgnconv.drx", "DGNGT3D.INI", "GT3DDGN.INI", "xlate_host"):
            with self.subTest(name=name):
                self.assertTrue(os.path.isfile(os.path.join(self.lib, "xlate", name)))

    def test_sample_query_through_isql(self):
        env = dict(self.tools_env, QREROOT=os.path.join(self.prefix, "share", "ombrix", "qre") + "/",
                   VTD_ACTIVE_DOCUMENT=e2e.PLANT, LANG="C.UTF-8", LC_ALL="C.UTF-8")
        env.pop("VTD_OPEN_DOCUMENT", None)
        if "LD_PRELOAD" in os.environ:
            env["LD_PRELOAD"] = os.environ["LD_PRELOAD"]
        out = run(["isql", "-b", "-v", "-c", "-d|", "-k",
                   "DRIVER=ZorODBC;DSN=plant;HOST=localhost;DATABASE=plant;UID=" + e2e.USER],
                  env, (QUERY + "\n").encode("utf-8"))
        lines = [l for l in out.splitlines() if l]
        self.assertEqual(lines[0], "tag|diameter", out)
        columns, _, rows = e2e.document_rows()["pipe"]
        tag, diameter = columns.index("tag"), columns.index("diameter")
        want = sorted((r[tag], e2e.as_text(r[diameter])) for r in rows if r[diameter] > 0.1)
        self.assertTrue(want)
        self.assertEqual([tuple(l.split("|")) for l in lines[1:]], want)


if __name__ == "__main__":
    unittest.main()
