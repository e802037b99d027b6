// Starts and stops the local chain node (anvil) for the tests. The node only
// ever listens on 127.0.0.1, on a port the system picks.
import { spawn } from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';

// Sepolia's chain id: the test profiles stand in for the Sepolia profile.
export const CHAIN_ID = 11155111;

export function anvilBinary(modulesDir) {
  // The platform package's binary itself: the npx wrapper adds a process that
  // swallows signals, and the stop step kills the node by its own pid.
  return path.join(modulesDir, '@foundry-rs', 'anvil-linux-amd64', 'bin', 'anvil');
}

// `chainId` defaults to Sepolia's; with `stateFile` the node loads its chain
// from that file and writes it back every few seconds and when it ends.
export function startNode(modulesDir, logFile, { chainId = CHAIN_ID, stateFile } = {}) {
  const args = [
    '--host', '127.0.0.1', '--port', '0', '--chain-id', String(chainId), '--hardfork', 'prague',
    // Blocks come on every transaction and every 2 s besides, so the latest
    // block is never older than the few seconds a verified read accepts.
    '--block-time', '2', '--mixed-mining',
  ];
  if (stateFile) args.push('--state', stateFile, '--state-interval', '5');
  const out = fs.openSync(logFile, 'w');
  const child = spawn(anvilBinary(modulesDir), args, { detached: true, stdio: ['ignore', 'pipe', out] });
  return new Promise((resolve, reject) => {
    let seen = '';
    const timer = setTimeout(() => { child.kill('SIGKILL'); reject(new Error('anvil did not start within 20 s')); }, 20000);
    child.on('exit', (code) => { clearTimeout(timer); reject(new Error(`anvil exited with ${code}: ${seen}`)); });
    child.stdout.on('data', (chunk) => {
      seen += chunk.toString();
      fs.appendFileSync(logFile, chunk);
      const m = seen.match(/Listening on 127\.0\.0\.1:(\d+)/);
      if (m) {
        clearTimeout(timer);
        child.removeAllListeners('exit');
        // The node outlives this script: its output is no longer read.
        child.stdout.destroy();
        child.unref();
        resolve({ pid: child.pid, port: Number(m[1]) });
      }
    });
  });
}

// A killed node whose parent (this script's earlier run) is gone may stay a
// zombie until the system reaps it: that counts as ended.
function alive(pid) {
  try {
    const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
    return stat.slice(stat.lastIndexOf(')') + 2, stat.lastIndexOf(')') + 3) !== 'Z';
  } catch {
    return false;
  }
}

function isAnvil(pid) {
  try { return fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8').includes('anvil'); } catch { return false; }
}

// Stops the node this fixture started, by the pid it recorded.
// A node that keeps its chain in a file (`graceMs`) is given time to write it.
export async function stopNode(pid, graceMs = 300) {
  if (!pid || !alive(pid) || !isAnvil(pid)) return false;
  process.kill(pid, 'SIGTERM');
  // A test node keeps nothing worth a graceful end (its chain is thrown
  // away), and it lingers about 2 s after SIGTERM: it gets 0.3 s, then is killed.
  for (let i = 0; i < graceMs / 50 && alive(pid); i++) await new Promise((r) => setTimeout(r, 50));
  if (alive(pid)) process.kill(pid, 'SIGKILL');
  for (let i = 0; i < 40 && alive(pid); i++) await new Promise((r) => setTimeout(r, 25));
  return true;
}
