// SPDX-License-Identifier: MIT
pragma solidity ^0.8.28;

// The proof registry the chain tests register with and read from. A pair of
// hashes is registered once per submitter; the first submitter of a pair is
// what the unqualified lookups answer with. A registry may name an older one
// whose records it does not copy.
contract ProofRegistry {
    struct Record {
        uint256 proofId;
        uint256 registeredAt;
        address submitter;
    }

    address public immutable historicalRegistry;
    uint256 public proofCount;

    mapping(bytes32 => Record) private firstOfPair;
    mapping(bytes32 => Record) private ofSubmitter;

    event ProofRegistered(uint256 indexed proofId, address indexed submitter, bytes32 contentHash, bytes32 bindingHash);

    constructor(address older) {
        historicalRegistry = older;
    }

    function register(bytes32 contentHash, bytes32 bindingHash) external returns (uint256 proofId) {
        bytes32 own = keccak256(abi.encode(msg.sender, contentHash, bindingHash));
        require(ofSubmitter[own].proofId == 0, "already registered");
        proofId = ++proofCount;
        Record memory record = Record(proofId, block.timestamp, msg.sender);
        ofSubmitter[own] = record;
        bytes32 pair = keccak256(abi.encode(contentHash, bindingHash));
        if (firstOfPair[pair].proofId == 0) firstOfPair[pair] = record;
        emit ProofRegistered(proofId, msg.sender, contentHash, bindingHash);
    }

    function verify(bytes32 contentHash, bytes32 bindingHash)
        external
        view
        returns (bool exactMatch, uint256 proofId, uint256 registeredAt)
    {
        Record memory r = firstOfPair[keccak256(abi.encode(contentHash, bindingHash))];
        return (r.proofId != 0, r.proofId, r.registeredAt);
    }

    function verifyForSubmitter(address submitter, bytes32 contentHash, bytes32 bindingHash)
        external
        view
        returns (bool exactMatch, uint256 proofId, uint256 registeredAt)
    {
        Record memory r = ofSubmitter[keccak256(abi.encode(submitter, contentHash, bindingHash))];
        return (r.proofId != 0, r.proofId, r.registeredAt);
    }

    function resolve(bytes32 contentHash, bytes32 bindingHash)
        external
        view
        returns (bool exactMatch, uint256 proofId, uint256 registeredAt, address submitter, address sourceRegistry)
    {
        Record memory r = firstOfPair[keccak256(abi.encode(contentHash, bindingHash))];
        return (r.proofId != 0, r.proofId, r.registeredAt, r.submitter, address(this));
    }

    function resolveForSubmitter(address submitter, bytes32 contentHash, bytes32 bindingHash)
        external
        view
        returns (bool exactMatch, uint256 proofId, uint256 registeredAt, address sourceRegistry)
    {
        Record memory r = ofSubmitter[keccak256(abi.encode(submitter, contentHash, bindingHash))];
        return (r.proofId != 0, r.proofId, r.registeredAt, address(this));
    }
}
