#pragma once

class LedgerService;

// At the start: entries whose dates another computer's locale wrote are found, and after a box that
// says how many (and lists those whose date reads as no one day) they are given the ledger's form
// in one command of the service, which Ctrl+Z and the sync see like any write. Returns how many
// were converted; none when the family says no, and the question comes again at the next start.
int offerDateConversion(LedgerService& ledger);
