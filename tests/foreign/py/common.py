"""What the interchange tests share: running the engine's foreigntool and LibreOffice."""
import os
import shutil
import subprocess
import tempfile


def run_tool(tool, *args, check=True):
    p = subprocess.run([tool, *args], capture_output=True, text=True)
    if check and p.returncode != 0:
        raise AssertionError("foreigntool %s failed: %s" % (" ".join(args), p.stderr))
    return p


def soffice_convert(files, target, outdir, infilter=None):
    """Converts files with LibreOffice headless in the C locale: text formats without a code page
    of their own (SYLK, DIF) are then read as Latin-1, so each byte stays one character."""
    soffice = shutil.which("soffice") or shutil.which("libreoffice")
    if not soffice:
        raise AssertionError("LibreOffice (soffice) is missing: install libreoffice-calc-nogui")
    home = tempfile.mkdtemp(prefix="lo-home-")
    env = dict(os.environ, HOME=home, LC_ALL="C", LANG="C")
    cmd = [soffice, "--headless", "--norestore"]
    if infilter:
        cmd.append("--infilter=" + infilter)
    cmd += ["--convert-to", target, "--outdir", outdir] + list(files)
    subprocess.run(cmd, env=env, capture_output=True, timeout=300, check=True)
    shutil.rmtree(home, ignore_errors=True)


def latin1_as(text, codec):
    """Text that a reader decoded byte by byte as Latin-1, decoded again in the file's page."""
    return text.encode("latin-1").decode(codec)
