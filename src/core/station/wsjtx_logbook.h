#pragma once
// Contacts reported by WSJT-X into the log, each exactly once. Both messages of one contact,
// a repeated datagram, a second listening station on the same log: whatever arrives again
// finds the contact already in the log and writes nothing. The check runs under the log's
// lock, in the same transaction that saves, so two stations cannot both save it.
//
// The save is F12's, without its questions: a call new to the log gets a master record of
// its own, a known call keeps its master record as it stands (the status says so where the
// reported name differs), and a contact the duplicate rule would ask about is a real second
// contact. Nothing of the operator's contact in the window's fields is read or changed.

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include "core/config/station_settings.h"
#include "core/station/wsjtx_contact.h"
#include "core/store/log_paths.h"
#include "core/store/records.h"

namespace kestrel {

struct LoggedDigitalContact {
    QsoRecord qso{};
    std::uint16_t recordNumber = 0;
    std::int32_t countBefore = 0;  // QSOs in the log just before this one
    std::string note;              // for the status bar (Windows-1252)
};

// The QSO record F12 would build from fields holding the contact: distance and bearing from
// the own locator as for a typed locator (the centre of a four-character square).
[[nodiscard]] QsoRecord BuildDigitalQso(const DigitalContact& contact,
                                        const StationSettings& settings,
                                        std::int32_t masterIndex, std::uint8_t masterVariant);

class DigitalLogbook {
  public:
    // Queues a contact unless one with the same key already waits.
    void Offer(DigitalContact contact);
    // A "QSO logged" or "logged ADIF" message becomes a waiting contact; no other message is a
    // contact. One that cannot be logged leaves its reason in Note().
    void Receive(const wsjtx::Message& message);

    // Saves what waits, in the order it came. A contact already in the log is dropped with a
    // note; while another station holds the log's lock the rest keeps waiting (never blocks).
    // A save that fails otherwise leaves the contact waiting and throws.
    std::vector<LoggedDigitalContact> SaveWaiting(const LogPaths& log,
                                                  const StationSettings& settings);
    // The same, waiting for the lock as F12 does (for the last round before the program
    // ends); what still waits then keeps waiting, with the note saying so.
    std::vector<LoggedDigitalContact> SaveWaitingForLock(const LogPaths& log,
                                                         const StationSettings& settings);
    // "SP3XYZ 2m FT8 18:29, OK1KT 6m FT8 18:31" for what waits.
    [[nodiscard]] std::string WaitingList() const;

    [[nodiscard]] std::size_t Waiting() const { return waiting_.size(); }
    // Why the last SaveWaiting left contacts waiting, or what it last dropped; empty when
    // nothing is worth saying.
    [[nodiscard]] const std::string& Note() const { return note_; }

  private:
    std::vector<LoggedDigitalContact> Save(const LogPaths& log, const StationSettings& settings,
                                           bool waitForLock);

    std::deque<DigitalContact> waiting_;
    std::string note_;
};

}  // namespace kestrel
