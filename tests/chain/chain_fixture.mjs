#!/usr/bin/env node
// The chain fixture of the test run:
//   node chain_fixture.mjs start <node_modules folder> <run folder> [chain id]
//   node chain_fixture.mjs stop <run folder>
// "start" runs a local node, deploys the test contracts, starts the test
// bundler and writes into the run folder "chain.json" (node and bundler pids,
// RPC and bundler URLs, addresses) and "velkaris_contract.json", a chain
// configuration whose profile points at the node and the bundler: the Sepolia
// profile by default, the Gnosis profile for chain id 100.
// "stop" ends both by the pids it recorded.
import fs from 'node:fs';
import path from 'node:path';
import { startNode, stopNode, CHAIN_ID } from './chain_node.mjs';
import { deployAll } from './deploy.mjs';
import { startBundler, stopBundler } from './chain_bundler.mjs';

async function start(modulesDir, runDir, chainId = CHAIN_ID) {
  if (!fs.existsSync(path.join(modulesDir, '@foundry-rs', 'anvil-linux-amd64'))) {
    throw new Error(`the chain tools are missing from ${modulesDir}; run scripts/setup first`);
  }
  fs.mkdirSync(runDir, { recursive: true });
  const statePath = path.join(runDir, 'chain.json');
  // A node left behind by an interrupted run is ended first.
  if (fs.existsSync(statePath)) {
    try {
      const old = JSON.parse(fs.readFileSync(statePath, 'utf8'));
      stopBundler(old.bundlerPid);
      await stopNode(old.pid);
    } catch { /* gone already */ }
    fs.rmSync(statePath);
  }
  const started = Date.now();
  const { pid, port } = await startNode(modulesDir, path.join(runDir, 'anvil.log'), { chainId });
  const rpcUrl = `http://127.0.0.1:${port}`;
  let addresses;
  try {
    addresses = await deployAll(modulesDir, rpcUrl);
  } catch (e) {
    await stopNode(pid);
    throw e;
  }
  let bundler;
  try {
    bundler = await startBundler(modulesDir, rpcUrl, runDir);
  } catch (e) {
    await stopNode(pid);
    throw e;
  }
  const { probe, ...contracts } = addresses;
  const state = {
    pid, port, rpcUrl, chainId, ...contracts,
    bundlerPid: bundler.pid, bundlerUrl: bundler.url, bundlerPin: bundler.pin, probe,
    // What a test needs to run a bundler of its own on this node.
    node: process.execPath, modulesDir,
  };
  fs.writeFileSync(statePath, JSON.stringify(state, null, 2) + '\n');
  const config = {
    proofChains: {
      [chainId === 100 ? 'gnosis' : 'sepolia']: {
        VELKARIS_CHAIN_ID: chainId,
        VELKARIS_RPC_URL: rpcUrl,
        VELKARIS_REGISTRY_ADDRESS: contracts.registry,
        VELKARIS_ENTRYPOINT_ADDRESS: contracts.entryPoint,
        VELKARIS_ACCOUNT_IMPL_ADDRESS: contracts.accountImpl,
        VELKARIS_PAYMASTER_ADDRESS: contracts.paymaster,
        VELKARIS_BUNDLER_URL: bundler.url,
        VELKARIS_BUNDLER_TLS_PINS: bundler.pin,
        VELKARIS_LUMIVEX_ZK_PROOF: false,
      },
    },
  };
  fs.writeFileSync(path.join(runDir, 'velkaris_contract.json'), JSON.stringify(config, null, 2) + '\n');
  console.log(`chain: node ${pid} on ${rpcUrl}, contracts deployed in ${Date.now() - started} ms`);
}

async function stop(runDir) {
  const statePath = path.join(runDir, 'chain.json');
  if (!fs.existsSync(statePath)) return;
  const { pid, bundlerPid } = JSON.parse(fs.readFileSync(statePath, 'utf8'));
  stopBundler(bundlerPid);
  const stopped = await stopNode(pid);
  fs.rmSync(statePath);
  console.log(stopped ? `chain: node ${pid} stopped` : `chain: node ${pid} had already ended`);
}

const [command, ...args] = process.argv.slice(2);
try {
  if (command === 'start' && (args.length === 2 || args.length === 3)) {
    await start(path.resolve(args[0]), path.resolve(args[1]), args[2] ? Number(args[2]) : CHAIN_ID);
  }
  else if (command === 'stop' && args.length === 1) await stop(path.resolve(args[0]));
  else throw new Error('usage: chain_fixture.mjs start <node_modules> <run folder> [chain id] | stop <run folder>');
} catch (e) {
  console.error(`chain: ${e.stack || e}`);
  process.exit(1);
}
