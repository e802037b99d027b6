// SPDX-License-Identifier: MIT
pragma solidity ^0.8.28;

import "./UserOperation.sol";

// A paymaster that pays for every user operation from its EntryPoint deposit.
contract SponsorPaymaster {
    address public immutable owner;

    constructor() {
        owner = msg.sender;
    }

    function validatePaymasterUserOp(PackedUserOperation calldata, bytes32, uint256)
        external
        view
        returns (bytes memory context, uint256 validationData)
    {
        require(msg.sender == ENTRY_POINT_V07, "not from EntryPoint");
        return ("", 0);
    }

    function postOp(uint8, bytes calldata, uint256, uint256) external view {
        require(msg.sender == ENTRY_POINT_V07, "not from EntryPoint");
    }

    function deposit() external payable {
        IEntryPointDeposits(ENTRY_POINT_V07).depositTo{value: msg.value}(address(this));
    }

    function getDeposit() external view returns (uint256) {
        return IEntryPointDeposits(ENTRY_POINT_V07).balanceOf(address(this));
    }
}
