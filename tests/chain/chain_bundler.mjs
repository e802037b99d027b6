// Starts and stops the test bundler, a process of its own that serves one
// node's user operations over HTTPS on 127.0.0.1.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

// Starts the test bundler as a process of its own (it outlives this script)
// and waits for the state file it writes once it listens.
export async function startBundler(modulesDir, rpcUrl, runDir) {
  const statePath = path.join(runDir, 'bundler.json');
  fs.rmSync(statePath, { force: true });
  const log = fs.openSync(path.join(runDir, 'bundler.log'), 'w');
  const child = spawn(process.execPath, [path.join(here, 'test_bundler.mjs'), modulesDir, rpcUrl, runDir],
    { detached: true, stdio: ['ignore', log, log] });
  let exited = null;
  child.on('exit', (code) => { exited = code; });
  for (let i = 0; i < 400; i++) {
    if (fs.existsSync(statePath)) {
      child.unref();
      return JSON.parse(fs.readFileSync(statePath, 'utf8'));
    }
    if (exited !== null) break;
    await new Promise((r) => setTimeout(r, 50));
  }
  try { process.kill(child.pid, 'SIGKILL'); } catch { /* gone */ }
  throw new Error(`the test bundler did not start (see ${path.join(runDir, 'bundler.log')})`);
}

function isBundler(pid) {
  try { return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('test_bundler.mjs'); } catch { return false; }
}

export function stopBundler(pid) {
  if (pid && isBundler(pid)) {
    try { process.kill(pid, 'SIGKILL'); } catch { /* gone */ }
  }
}

