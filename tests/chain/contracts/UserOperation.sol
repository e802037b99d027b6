// SPDX-License-Identifier: MIT
pragma solidity ^0.8.28;

// The packed user operation of EntryPoint v0.7, laid out as its ABI expects.
struct PackedUserOperation {
    address sender;
    uint256 nonce;
    bytes initCode;
    bytes callData;
    bytes32 accountGasLimits;
    uint256 preVerificationGas;
    bytes32 gasFees;
    bytes paymasterAndData;
    bytes signature;
}

// The deposit functions of the EntryPoint that the paymaster uses.
interface IEntryPointDeposits {
    function depositTo(address account) external payable;
    function balanceOf(address account) external view returns (uint256);
}

// The canonical address of EntryPoint v0.7.
address constant ENTRY_POINT_V07 = 0x0000000071727De22E5E9d8BAf0edAc6f37da032;
