#!/usr/bin/env python3
"""Installs the packages of package-lock.json into node_modules/ the way `npm ci`
lays them out, without the npm client: each tarball comes from the npm registry
and is checked against the lock file's integrity hash before it is unpacked.
  python3 scripts/npmfetch.py ROOT
The registry is $npm_config_registry (npm's own variable), else registry.npmjs.org.
The marker node_modules/.package-lock.json is written last, so a run that fails
leaves the folder to be made again."""
import base64, hashlib, io, json, os, shutil, sys, tarfile, tempfile, urllib.request

MAX_TARBALL = 64 << 20


def fail(message):
    sys.exit(f"npmfetch: {message}")


def fetch(url):
    with urllib.request.urlopen(url, timeout=60) as response:
        data = response.read(MAX_TARBALL + 1)
    if len(data) > MAX_TARBALL:
        fail(f"{url} is larger than {MAX_TARBALL} bytes")
    return data


def unpack(data, dest):
    # Regular files and folders under package/ only; nothing outside dest.
    with tarfile.open(fileobj=io.BytesIO(data), mode="r:gz") as tar:
        for member in tar.getmembers():
            name = member.name.split("/", 1)[1] if "/" in member.name else ""
            if not name or member.isdir():
                continue
            if not member.isfile() or name.startswith("/") or ".." in name.split("/"):
                fail(f"unexpected entry {member.name!r} in the tarball")
            path = os.path.join(dest, name)
            os.makedirs(os.path.dirname(path), exist_ok=True)
            with tar.extractfile(member) as src, open(path, "wb") as out:
                shutil.copyfileobj(src, out)
            os.chmod(path, 0o755 if member.mode & 0o111 else 0o644)


def main():
    root = sys.argv[1]
    registry = os.environ.get("npm_config_registry", "https://registry.npmjs.org").rstrip("/")
    with open(os.path.join(root, "package-lock.json"), "rb") as f:
        lock_bytes = f.read()
    lock = json.loads(lock_bytes)
    modules = os.path.join(root, "node_modules")
    marker = os.path.join(modules, ".package-lock.json")
    if os.path.exists(marker):
        os.remove(marker)
    for key, pkg in lock.get("packages", {}).items():
        if not key.startswith("node_modules/"):
            continue
        name = key[len("node_modules/"):]
        if "node_modules/" in name or pkg.get("link"):
            fail(f"{key}: nested or linked packages are npm's job")
        algo, _, digest = pkg["integrity"].partition("-")
        if algo != "sha512":
            fail(f"{key}: integrity {algo} is not sha512")
        url = pkg.get("resolved") or f"{registry}/{name}/-/{name.split('/')[-1]}-{pkg['version']}.tgz"
        print(f"fetching {url}", flush=True)
        data = fetch(url)
        if base64.b64encode(hashlib.sha512(data).digest()).decode() != digest:
            fail(f"{url} does not match the lock file's sha512")
        dest = os.path.join(modules, name)
        os.makedirs(os.path.dirname(dest), exist_ok=True)
        tmp = tempfile.mkdtemp(prefix=".fetch-", dir=os.path.dirname(dest))
        try:
            os.chmod(tmp, 0o755)
            unpack(data, tmp)
            if os.path.exists(dest):
                shutil.rmtree(dest)
            os.rename(tmp, dest)
        except BaseException:
            shutil.rmtree(tmp, ignore_errors=True)
            raise
    with open(marker + ".new", "wb") as f:
        f.write(lock_bytes)
    os.rename(marker + ".new", marker)


if __name__ == "__main__":
    main()
