#pragma once

// The conversation of one ticket as plain functions of its records: which
// messages are on screen and how older ones page in, how attachments and
// sizes are labelled, the messages being sent until the real ones arrive,
// which messages a read receipt names, and when typing indicators go out.

#include "models/ticket.h"

#include <QtCore/QByteArray>
#include <QtCore/QDateTime>
#include <QtCore/QList>
#include <QtCore/QString>
#include <QtCore/QStringList>
#include <QtGui/QColor>

#include <optional>

namespace nimbrel::ticket_chat {

// Messages taken into the shown list at a time.
constexpr int kPageSize = 50;
// Older messages page in when the view comes this close to its oldest end.
constexpr int kLoadMoreDistance = 200;
// A sending user's "typing" goes again this often while they type, and
// "not typing" goes this long after their last change.
constexpr qint64 kTypingResendMs = 3000;
constexpr qint64 kTypingStopMs = 4000;

// --- what is shown ------------------------------------------------------------------

// The shown part of a ticket's messages (oldest first), how many of the
// ticket's messages it took, and whether older ones remain.
struct Page {
    QList<TicketMessage> shown;
    int loadedCount = 0;
    bool hasMore = false;
};
// The last kPageSize messages (or the last `atLeast`, when more), or all of them.
Page firstPage(const QList<TicketMessage>& all, int atLeast = kPageSize);
// The next kPageSize older messages put in front of `current` (which may hold
// live messages beyond the loaded ones); nothing changes without older ones.
Page olderPage(const QList<TicketMessage>& all, const Page& current);

// --- attachments -------------------------------------------------------------------

enum class AttachmentKind { Image, Video, Audio, File };
// By the lower-cased ending, tested in this order: .jpg .jpeg .png .gif
// .webp pictures; .mp4 .webm .ogg .mov .avi videos (so ".ogg" is a video);
// .mp3 .m4a .wav .aac audio; anything else a file.
AttachmentKind attachmentKind(const QString& fileName);
// "[image]", "[video]", "[audio]", "[document]" or "[attachment]" by the
// ending after the last dot.
QString attachmentLabel(const QString& fileName);
// The Material Icons symbol of a file by its ending (PDF, document, table,
// slides, text, archive, or a generic file).
QString fileIcon(const QString& fileName);
// What a file being sent says it is: "PDF Document", "Word Document",
// "Excel Spreadsheet", "PowerPoint", "Text File", "Compressed File", "File".
QString fileTypeLabel(const QString& fileName);
// "1023 B", "1.5 KB", "5.0 MB", "1.0 GB" (1024-based, one decimal).
QString fileSizeText(qint64 bytes);

// --- messages being sent -----------------------------------------------------------

// A message this client is sending, shown until the real one arrives on the
// ticket channel.
struct PendingMessage {
    QString id; // "temp_" and the epoch milliseconds of its creation
    QString content;
    QString fileName; // only for a file or voice message
    QByteArray bytes; // the same
    bool isUploading = true;
    bool hasFailed = false;
    QDateTime timestamp; // local time of creation
    QString authorId;
    QString authorName;
    QString authorAvatar;
    QList<TicketAttachment> attachments; // empty: text messages only

    bool operator==(const PendingMessage&) const = default;
};
QString temporaryId(qint64 epochMs);
// The file name a pending entry really carries (blank and "null" are none).
bool carriesFile(const PendingMessage& entry);
// Whether `message` is the real form of `entry`: the same file name as its
// first attachment when both carry a file, the same text when neither does,
// never when only one of them does.
bool matches(const PendingMessage& entry, const TicketMessage& message);

// --- the live list -----------------------------------------------------------------

// `message` added to `shown` (sorted by createdAt, oldest first) and the
// entries it stands for removed from `pending`; nothing when a shown
// message already has its id.
struct Added {
    QList<TicketMessage> shown;
    QList<PendingMessage> pending;
};
std::optional<Added> withLiveMessage(
    const QList<TicketMessage>& shown, const QList<PendingMessage>& pending, const TicketMessage& message);
// The shown message `messageId` read at `readAt`; nothing when none has that id.
std::optional<QList<TicketMessage>> withMessageRead(
    const QList<TicketMessage>& shown, const QString& messageId, const QDateTime& readAt);

// --- read receipts and ownership ------------------------------------------------------

// Ids of shown messages by somebody else that are not read yet, in order.
QStringList unreadIds(const QList<TicketMessage>& shown, const QString& userId);
// A live message by somebody else, not read yet: worth a receipt.
bool needsReceipt(const TicketMessage& message, const QString& userId);
bool isOwn(const TicketMessage& message, const QString& userId);

// The double check once the message is read.
QColor readReceiptColor();
// "HH:mm" of the clock fields as they were received.
QString timeText(const QDateTime& when);

// --- emoji picker -----------------------------------------------------------------

struct Emoji {
    QString glyph;
    QString name; // English, for the search

    bool operator==(const Emoji&) const = default;
};
// Recently used emojis kept first in the picker.
constexpr int kRecentEmojis = 14;
const QList<Emoji>& emojiCatalogue();
// The picker's emojis: the recent ones (most recent first) then the rest of
// the catalogue; with a search text only those whose name holds every word
// of it (any letter case).
QList<Emoji> emojiChoices(const QStringList& recent, const QString& search);
// `recent` with `glyph` moved to the front, at most kRecentEmojis long.
QStringList withRecentEmoji(QStringList recent, const QString& glyph);

// --- typing indicator --------------------------------------------------------------

// When "typing" and "not typing" go out, driven by the composer's changes
// and a clock in milliseconds. The first non-blank text posts true at once
// and starts a re-send every kTypingResendMs, which posts true again when
// the user changed the text since the last post; kTypingStopMs after the
// last change, or at once when the text becomes blank, the re-send stops and
// false goes out.
class TypingIndicator {
public:
    // A change of the composer's text at `nowMs`.
    void textChanged(const QString& text, qint64 nowMs);
    // Runs what is due up to `nowMs`, in time order.
    void advance(qint64 nowMs);
    // Stops both timers without posting, the composer taken as empty (a
    // send clears it; the panel going away).
    void cancel();
    // The composer holds `text` again without the user typing it (a refused
    // message given back): nothing is posted, no timer starts.
    void setTextQuietly(const QString& text) { m_hasText = !text.trimmed().isEmpty(); }
    // When `advance` has something to do next; none when idle.
    std::optional<qint64> nextDue() const;
    // The posts made since the last call (true: typing).
    QList<bool> takePosts();

    bool hasText() const { return m_hasText; }
    bool resending() const { return m_resendAt.has_value(); }

private:
    bool m_hasText = false;
    bool m_changedSincePost = false;
    std::optional<qint64> m_resendAt;
    std::optional<qint64> m_stopAt;
    QList<bool> m_posts;
};

} // namespace nimbrel::ticket_chat
