#!/usr/bin/env node
// A small ERC-4337 bundler for EntryPoint v0.7 on the local chain, for the
// chain tests only:
//   node test_bundler.mjs <node_modules folder> <rpc URL> <run folder>
// It serves JSON-RPC over HTTPS on 127.0.0.1 with a self-signed certificate
// made at start, and writes "bundler.json" (pid, url, certificate pin) into
// the run folder once it listens. An operation is answered only after the
// transaction that carries it is included, so a test can read the chain's new
// state at once. An attached EIP-7702 authorization is checked here (signer,
// nonce, chain): the chain would skip a bad one silently and the bundle would
// then revert without saying why.
import crypto from 'node:crypto';
import { execFileSync } from 'node:child_process';
import fs from 'node:fs';
import https from 'node:https';
import path from 'node:path';
import { modules, fundedWallet, ENTRY_POINT_V07 } from './deploy.mjs';

const [modulesDir, rpcUrl, runDir] = process.argv.slice(2);
const { ethers, require } = modules(modulesDir);
const entryPointAbi = require('@account-abstraction/contracts/artifacts/EntryPoint.json').abi;

// Fixed limits instead of a simulation: generous enough for the test
// contracts, and a test that wants the fall-back limits sends its own.
const ESTIMATE = {
  callGasLimit: '0x30d40', verificationGasLimit: '0x7a120', preVerificationGas: '0xea60',
  paymasterVerificationGasLimit: '0x30d40', paymasterPostOpGasLimit: '0x186a0',
};

class RpcError extends Error {
  constructor(code, message, data) { super(message); this.code = code; this.data = data; }
}

function makeCertificate(dir) {
  const key = path.join(dir, 'bundler-key.pem');
  const cert = path.join(dir, 'bundler-cert.pem');
  execFileSync('openssl', ['req', '-x509', '-newkey', 'ec', '-pkeyopt', 'ec_paramgen_curve:P-256', '-nodes',
    '-keyout', key, '-out', cert, '-days', '2', '-subj', '/CN=127.0.0.1',
    '-addext', 'subjectAltName=IP:127.0.0.1'], { stdio: 'ignore' });
  const pem = fs.readFileSync(cert);
  const pin = crypto.createHash('sha256').update(new crypto.X509Certificate(pem).raw).digest('base64');
  return { key: fs.readFileSync(key), cert: pem, pin };
}

const pad16 = (v) => ethers.zeroPadValue(ethers.toBeHex(BigInt(v ?? 0)), 16);
const set = (v) => typeof v === 'string' && v !== '' && v !== '0x';

function pack(op) {
  return {
    sender: op.sender,
    nonce: BigInt(op.nonce ?? 0),
    initCode: set(op.factory) ? ethers.concat([op.factory, op.factoryData ?? '0x']) : '0x',
    callData: op.callData ?? '0x',
    accountGasLimits: ethers.concat([pad16(op.verificationGasLimit), pad16(op.callGasLimit)]),
    preVerificationGas: BigInt(op.preVerificationGas ?? 0),
    gasFees: ethers.concat([pad16(op.maxPriorityFeePerGas), pad16(op.maxFeePerGas)]),
    paymasterAndData: set(op.paymaster)
      ? ethers.concat([op.paymaster, pad16(op.paymasterVerificationGasLimit), pad16(op.paymasterPostOpGasLimit),
        op.paymasterData ?? '0x'])
      : '0x',
    signature: op.signature ?? '0x',
  };
}

async function main() {
  const provider = new ethers.JsonRpcProvider(rpcUrl, undefined, { staticNetwork: true, pollingInterval: 50, cacheTimeout: -1 });
  const chainId = (await provider.getNetwork()).chainId;
  const wallet = await fundedWallet(ethers, provider, 10n ** 21n);
  const entryPoint = new ethers.Contract(ENTRY_POINT_V07, entryPointAbi, wallet);
  const receipts = new Map();
  let queue = Promise.resolve();

  function checkEntryPoint(ep) {
    if (typeof ep !== 'string' || ep.toLowerCase() !== ENTRY_POINT_V07.toLowerCase()) {
      throw new RpcError(-32602, `unsupported EntryPoint ${ep}`);
    }
  }

  async function authorizationOf(op) {
    const a = op.eip7702Auth;
    if (!a) return null;
    const auth = { address: a.address, nonce: BigInt(a.nonce), chainId: BigInt(a.chainId) };
    const signature = ethers.Signature.from({ r: a.r, s: a.s, yParity: Number(BigInt(a.yParity)) });
    if (auth.chainId !== 0n && auth.chainId !== chainId) {
      throw new RpcError(-32602, `authorization for chain ${auth.chainId}, this chain is ${chainId}`);
    }
    const signer = ethers.verifyAuthorization(auth, signature);
    if (signer.toLowerCase() !== op.sender.toLowerCase()) {
      throw new RpcError(-32602, `authorization signed by ${signer}, not by the sender ${op.sender}`);
    }
    const nonce = BigInt(await provider.getTransactionCount(op.sender, 'latest'));
    if (auth.nonce !== nonce) throw new RpcError(-32602, `authorization nonce ${auth.nonce}, account nonce ${nonce}`);
    return { ...auth, signature };
  }

  function failedOp(e) {
    const data = e?.data ?? e?.info?.error?.data;
    try {
      const parsed = entryPoint.interface.parseError(data);
      if (parsed) return new RpcError(-32500, parsed.args.reason ?? parsed.name, data);
    } catch { /* not an EntryPoint error */ }
    return new RpcError(-32500, e?.shortMessage ?? String(e), data);
  }

  async function send(op, ep) {
    checkEntryPoint(ep);
    const authorization = await authorizationOf(op);
    const packed = pack(op);
    const userOpHash = await entryPoint.getUserOpHash(packed);
    const data = entryPoint.interface.encodeFunctionData('handleOps', [[packed], wallet.address]);
    const tx = { to: ENTRY_POINT_V07, data, gasLimit: 3_000_000n };
    if (authorization) {
      tx.type = 4;
      tx.authorizationList = [authorization];
    } else {
      // Without a delegation to install first, a dry run names the refusal.
      try { await provider.call({ ...tx, from: wallet.address }); } catch (e) { throw failedOp(e); }
    }
    const sent = await wallet.sendTransaction(tx);
    const receipt = await sent.wait();
    if (receipt.status !== 1) throw new RpcError(-32500, 'handleOps reverted', sent.hash);
    let event = null;
    let reason = null;
    for (const log of receipt.logs) {
      if (log.address.toLowerCase() !== ENTRY_POINT_V07.toLowerCase()) continue;
      const parsed = entryPoint.interface.parseLog(log);
      if (parsed?.name === 'UserOperationEvent' && parsed.args.userOpHash === userOpHash) event = parsed.args;
      if (parsed?.name === 'UserOperationRevertReason' && parsed.args.userOpHash === userOpHash) reason = parsed.args.revertReason;
    }
    if (!event) throw new RpcError(-32500, 'operation not found in its bundle', sent.hash);
    receipts.set(userOpHash, {
      userOpHash, entryPoint: ENTRY_POINT_V07, sender: event.sender, nonce: ethers.toQuantity(event.nonce),
      paymaster: event.paymaster, actualGasCost: ethers.toQuantity(event.actualGasCost),
      actualGasUsed: ethers.toQuantity(event.actualGasUsed), success: event.success, reason,
      receipt: { transactionHash: receipt.hash, blockNumber: ethers.toQuantity(receipt.blockNumber) },
    });
    return userOpHash;
  }

  async function handle(method, params) {
    switch (method) {
      case 'eth_chainId': return ethers.toQuantity(chainId);
      case 'eth_supportedEntryPoints': return [ENTRY_POINT_V07];
      case 'pimlico_getUserOperationGasPrice': {
        const fees = await provider.getFeeData();
        const tier = { maxFeePerGas: ethers.toQuantity(fees.maxFeePerGas * 2n), maxPriorityFeePerGas: ethers.toQuantity(fees.maxPriorityFeePerGas) };
        return { slow: tier, standard: tier, fast: tier };
      }
      case 'eth_estimateUserOperationGas': checkEntryPoint(params[1]); return ESTIMATE;
      // One operation at a time, in arrival order: each is answered once included.
      case 'eth_sendUserOperation': {
        const run = queue.then(() => send(params[0], params[1]));
        queue = run.catch(() => {});
        return run;
      }
      case 'eth_getUserOperationReceipt': return receipts.get(params[0]) ?? null;
      // The EntryPoint's own hash of an operation, for the tests' comparison.
      case 'test_getUserOpHash': return entryPoint.getUserOpHash(pack(params[0]));
      default: throw new RpcError(-32601, `method ${method} not found`);
    }
  }

  const tls = makeCertificate(runDir);
  const server = https.createServer({ key: tls.key, cert: tls.cert }, (req, res) => {
    let body = '';
    req.on('data', (c) => { body += c; });
    req.on('end', async () => {
      let id = null;
      let answer;
      try {
        const request = JSON.parse(body);
        id = request.id ?? null;
        answer = { jsonrpc: '2.0', id, result: await handle(request.method, request.params ?? []) };
      } catch (e) {
        const error = e instanceof RpcError ? e : new RpcError(-32603, `Internal error: ${e?.message ?? e}`);
        answer = { jsonrpc: '2.0', id, error: { code: error.code, message: error.message, ...(error.data !== undefined ? { data: error.data } : {}) } };
      }
      res.writeHead(200, { 'Content-Type': 'application/json' });
      res.end(JSON.stringify(answer));
    });
  });
  server.listen(0, '127.0.0.1', () => {
    const url = `https://127.0.0.1:${server.address().port}/rpc`;
    const statePath = path.join(runDir, 'bundler.json');
    fs.writeFileSync(statePath + '.tmp', JSON.stringify({ pid: process.pid, url, pin: tls.pin }) + '\n');
    fs.renameSync(statePath + '.tmp', statePath);
  });
}

main().catch((e) => {
  console.error(`bundler: ${e.stack || e}`);
  process.exit(1);
});
