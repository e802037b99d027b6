// Compiles our test contracts and deploys them, with the real EntryPoint v0.7
// at its canonical address, onto the local node.
import fs from 'node:fs';
import path from 'node:path';
import { createRequire } from 'node:module';
import { fileURLToPath } from 'node:url';

const here = path.dirname(fileURLToPath(import.meta.url));

export const ENTRY_POINT_V07 = '0x0000000071727De22E5E9d8BAf0edAc6f37da032';
// The deterministic deployment proxy every node of this kind carries, and the
// salt under which EntryPoint v0.7 was deployed on public chains: together
// they reproduce its canonical address.
const CREATE2_DEPLOYER = '0x4e59b44847b379578588920cA78FbF26c0B4956C';
const ENTRY_POINT_SALT = '0x90d8084deab30c2a37c45e8d47f49f2f7965183cb6990a98943ef94940681de3';

export function modules(modulesDir) {
  const require = createRequire(path.join(modulesDir, 'noop.js'));
  return { ethers: require('ethers'), solc: require('solc'), require };
}

export function compileContracts(solc) {
  const dir = path.join(here, 'contracts');
  const sources = {};
  for (const file of fs.readdirSync(dir).filter((f) => f.endsWith('.sol'))) {
    sources[file] = { content: fs.readFileSync(path.join(dir, file), 'utf8') };
  }
  const input = {
    language: 'Solidity',
    sources,
    settings: {
      optimizer: { enabled: true, runs: 200 },
      evmVersion: 'prague',
      outputSelection: { '*': { '*': ['abi', 'evm.bytecode.object'] } },
    },
  };
  const output = JSON.parse(solc.compile(JSON.stringify(input)));
  const errors = (output.errors || []).filter((e) => e.severity === 'error');
  if (errors.length) throw new Error(errors.map((e) => e.formattedMessage).join('\n'));
  const contracts = {};
  for (const file of Object.keys(output.contracts)) {
    for (const [name, c] of Object.entries(output.contracts[file])) {
      if (c.evm.bytecode.object) contracts[name] = { abi: c.abi, bytecode: '0x' + c.evm.bytecode.object };
    }
  }
  return contracts;
}

// A fresh deployer key per run, funded through the node's own balance call:
// the fixture carries no key of its own.
export async function fundedWallet(ethers, provider, wei) {
  const wallet = ethers.Wallet.createRandom().connect(provider);
  await provider.send('anvil_setBalance', [wallet.address, ethers.toQuantity(wei)]);
  return wallet;
}

export async function deployEntryPoint(ethers, require, wallet) {
  const provider = wallet.provider;
  if ((await provider.getCode(ENTRY_POINT_V07)) !== '0x') return;
  const artifact = require('@account-abstraction/contracts/artifacts/EntryPoint.json');
  const tx = await wallet.sendTransaction({
    to: CREATE2_DEPLOYER,
    data: ethers.concat([ENTRY_POINT_SALT, artifact.bytecode]),
    gasLimit: 8_000_000n,
  });
  const receipt = await tx.wait();
  if (receipt.status !== 1 || (await provider.getCode(ENTRY_POINT_V07)) === '0x') {
    throw new Error(`EntryPoint v0.7 did not land at its canonical address (status ${receipt.status}, gas ${receipt.gasUsed})`);
  }
}

async function deploy(ethers, wallet, artifact, args = []) {
  const factory = new ethers.ContractFactory(artifact.abi, artifact.bytecode, wallet);
  const contract = await factory.deploy(...args);
  await contract.waitForDeployment();
  return contract;
}

// Deploys everything the chain tests use and returns its addresses.
export async function deployAll(modulesDir, rpcUrl) {
  const { ethers, solc, require } = modules(modulesDir);
  const provider = new ethers.JsonRpcProvider(rpcUrl, undefined, {
    staticNetwork: true, polling: true, pollingInterval: 50,
    // Two identical reads (code before and after a deployment) must both reach the node.
    cacheTimeout: -1,
  });
  const wallet = await fundedWallet(ethers, provider, 10n ** 22n);
  const contracts = compileContracts(solc);
  await deployEntryPoint(ethers, require, wallet);
  const registry = await deploy(ethers, wallet, contracts.ProofRegistry, [ethers.ZeroAddress]);
  // Registries that revert every lookup without data: one naming the
  // registry above as its predecessor, one naming none.
  const legacyFront = await deploy(ethers, wallet, contracts.RevertingRegistry, [await registry.getAddress()]);
  const orphanFront = await deploy(ethers, wallet, contracts.RevertingRegistry, [ethers.ZeroAddress]);
  const account = await deploy(ethers, wallet, contracts.DelegateAccount);
  const paymaster = await deploy(ethers, wallet, contracts.SponsorPaymaster);
  await (await paymaster.deposit({ value: ethers.parseEther('100') })).wait();

  // One registration made directly by the deployer, so reads have a proof to
  // find, and the call data of a few reads and writes the tests send.
  const content = ethers.id('velkaris chain fixture content');
  const binding = ethers.id('velkaris chain fixture binding');
  await (await registry.register(content, binding)).wait();
  const fresh = ethers.id('velkaris chain fixture unregistered');
  const probe = {
    submitter: wallet.address,
    contentHash: content,
    bindingHash: binding,
    verifyCall: registry.interface.encodeFunctionData('verify', [content, binding]),
    verifyForSubmitterCall: registry.interface.encodeFunctionData('verifyForSubmitter', [wallet.address, content, binding]),
    registerFreshCall: registry.interface.encodeFunctionData('register', [fresh, binding]),
    registerExistingCall: registry.interface.encodeFunctionData('register', [content, binding]),
  };
  provider.destroy();
  return {
    entryPoint: ENTRY_POINT_V07,
    registry: await registry.getAddress(),
    legacyFrontRegistry: await legacyFront.getAddress(),
    orphanFrontRegistry: await orphanFront.getAddress(),
    accountImpl: await account.getAddress(),
    paymaster: await paymaster.getAddress(),
    probe,
  };
}
