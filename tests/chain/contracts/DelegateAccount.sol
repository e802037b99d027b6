// SPDX-License-Identifier: MIT
pragma solidity ^0.8.28;

import "./UserOperation.sol";

// The account code an externally owned account delegates to under EIP-7702.
// Running as that account, it accepts a user operation signed by the
// account's own key (an EIP-191 personal signature of the operation hash) and
// lets the EntryPoint execute calls for it.
contract DelegateAccount {
    uint256 private constant SIG_VALIDATION_FAILED = 1;
    // Half the secp256k1 order: signatures above it are malleable copies.
    uint256 private constant HALF_ORDER = 0x7fffffffffffffffffffffffffffffff5d576e7357a4501ddfe92f46681b20a0;

    modifier onlyEntryPointOrSelf() {
        require(msg.sender == ENTRY_POINT_V07 || msg.sender == address(this), "not allowed");
        _;
    }

    function validateUserOp(PackedUserOperation calldata userOp, bytes32 userOpHash, uint256 missingAccountFunds)
        external
        returns (uint256 validationData)
    {
        require(msg.sender == ENTRY_POINT_V07, "not from EntryPoint");
        validationData = signerOf(userOpHash, userOp.signature) == address(this) ? 0 : SIG_VALIDATION_FAILED;
        if (missingAccountFunds > 0) {
            (bool paid,) = payable(msg.sender).call{value: missingAccountFunds}("");
            paid;
        }
    }

    function execute(address dest, uint256 value, bytes calldata func) external onlyEntryPointOrSelf {
        (bool ok, bytes memory result) = dest.call{value: value}(func);
        if (!ok) {
            assembly {
                revert(add(result, 32), mload(result))
            }
        }
    }

    receive() external payable {}

    function signerOf(bytes32 userOpHash, bytes calldata signature) private pure returns (address) {
        if (signature.length != 65) return address(0);
        bytes32 r = bytes32(signature[0:32]);
        bytes32 s = bytes32(signature[32:64]);
        uint8 v = uint8(signature[64]);
        if (uint256(s) > HALF_ORDER) return address(0);
        bytes32 digest = keccak256(abi.encodePacked("\x19Ethereum Signed Message:\n32", userOpHash));
        return ecrecover(digest, v, r, s);
    }
}
