#!/usr/bin/env node
// Local chains for trying proofs on this machine:
//   node local_chain.mjs <node_modules folder> <data folder>
// Starts one node per proof chain (Sepolia 11155111 and Gnosis 100) on
// 127.0.0.1, each keeping its chain in <data folder>/<name>/state.json, so
// proofs survive a restart; deploys the EntryPoint and our contracts on a
// chain that does not hold them yet; starts a test bundler for each over
// HTTPS; writes <data folder>/velkaris_contract.json and prints the line that
// starts the application with it. Ctrl+C stops everything it started.
import fs from 'node:fs';
import path from 'node:path';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));
const chainDir = path.join(here, '..', 'tests', 'chain');
const { startNode, stopNode } = await import(path.join(chainDir, 'chain_node.mjs'));
const { deployAll, modules } = await import(path.join(chainDir, 'deploy.mjs'));
const { startBundler, stopBundler } = await import(path.join(chainDir, 'chain_bundler.mjs'));

const CHAINS = [
  { name: 'sepolia', chainId: 11155111 },
  { name: 'gnosis', chainId: 100 },
];

const [modulesDir, dataDir] = process.argv.slice(2);
if (!modulesDir || !dataDir) {
  console.error('usage: local_chain.mjs <node_modules folder> <data folder>');
  process.exit(2);
}
fs.mkdirSync(dataDir, { recursive: true, mode: 0o700 });

const started = [];
let stopping = false;

async function stopAll() {
  if (stopping) return;
  stopping = true;
  for (const s of started.reverse()) {
    if (s.bundlerPid) stopBundler(s.bundlerPid);
    // Time for the node to write its chain to the state file.
    if (s.nodePid) await stopNode(s.nodePid, 5000);
  }
  console.log('local chains stopped');
}

async function hasCode(rpcUrl, address) {
  const { ethers } = modules(modulesDir);
  const provider = new ethers.JsonRpcProvider(rpcUrl, undefined, { staticNetwork: true });
  try {
    return address && (await provider.getCode(address)) !== '0x';
  } finally {
    provider.destroy();
  }
}

async function startChain({ name, chainId }) {
  const dir = path.join(dataDir, name);
  fs.mkdirSync(dir, { recursive: true, mode: 0o700 });
  const entry = {};
  started.push(entry);
  const { pid, port } = await startNode(modulesDir, path.join(dir, 'anvil.log'),
    { chainId, stateFile: path.join(dir, 'state.json') });
  entry.nodePid = pid;
  const rpcUrl = `http://127.0.0.1:${port}`;
  // The addresses of an earlier deployment, while the chain still holds them.
  const deploymentPath = path.join(dir, 'deployment.json');
  let contracts = fs.existsSync(deploymentPath) ? JSON.parse(fs.readFileSync(deploymentPath, 'utf8')) : null;
  if (!contracts || !(await hasCode(rpcUrl, contracts.registry))) {
    const { probe, ...deployed } = await deployAll(modulesDir, rpcUrl);
    void probe;
    contracts = deployed;
    fs.writeFileSync(deploymentPath, JSON.stringify(contracts, null, 2) + '\n');
    console.log(`${name}: contracts deployed`);
  }
  const bundler = await startBundler(modulesDir, rpcUrl, dir);
  entry.bundlerPid = bundler.pid;
  console.log(`${name}: chain ${chainId} on ${rpcUrl}, bundler on ${bundler.url}`);
  return {
    VELKARIS_CHAIN_ID: chainId,
    VELKARIS_RPC_URL: rpcUrl,
    VELKARIS_REGISTRY_ADDRESS: contracts.registry,
    VELKARIS_ENTRYPOINT_ADDRESS: contracts.entryPoint,
    VELKARIS_ACCOUNT_IMPL_ADDRESS: contracts.accountImpl,
    VELKARIS_PAYMASTER_ADDRESS: contracts.paymaster,
    VELKARIS_BUNDLER_URL: bundler.url,
    VELKARIS_BUNDLER_TLS_PINS: bundler.pin,
    VELKARIS_LUMIVEX_ZK_PROOF: false,
  };
}

process.on('SIGINT', () => stopAll().then(() => process.exit(0)));
process.on('SIGTERM', () => stopAll().then(() => process.exit(0)));

try {
  const proofChains = {};
  for (const chain of CHAINS) proofChains[chain.name] = await startChain(chain);
  const configPath = path.join(dataDir, 'velkaris_contract.json');
  fs.writeFileSync(configPath, JSON.stringify({ proofChains }, null, 2) + '\n', { mode: 0o600 });
  console.log('\nStart Velkaris with these chains:');
  console.log(`  VELKARIS_CONTRACT_CONFIG=${configPath} scripts/run`);
  console.log('\nPress Ctrl+C to stop the chains.');
  // Stays alive until a signal ends it.
  setInterval(() => {}, 1 << 30);
} catch (e) {
  console.error(`local chain: ${e.stack || e}`);
  await stopAll();
  process.exit(1);
}
