// SPDX-License-Identifier: MIT
pragma solidity ^0.8.28;

// A registry that answers none of the lookups (each reverts without data)
// but names an older registry, as a replaced registry does while its
// successor has no records of its own.
contract RevertingRegistry {
    address public immutable historicalRegistry;

    constructor(address older) {
        historicalRegistry = older;
    }

    function verify(bytes32, bytes32) external pure returns (bool, uint256, uint256) {
        revert();
    }

    function verifyForSubmitter(address, bytes32, bytes32) external pure returns (bool, uint256, uint256) {
        revert();
    }

    function resolve(bytes32, bytes32) external pure returns (bool, uint256, uint256, address, address) {
        revert();
    }

    function resolveForSubmitter(address, bytes32, bytes32) external pure returns (bool, uint256, uint256, address) {
        revert();
    }
}
