/*
 * Works out what one ticket conversation shows and when typing posts go out, without doing any
 * input or output itself. The list functions take the current lists by const reference and hand
 * back new ones, so a caller stores the result to make it current; an empty optional means there
 * is nothing to store. A Page starts in firstPage and grows at its old end through olderPage,
 * while live messages enter at their place by time and push out the pending entries they match.
 * TypingIndicator is the one part with changing state: the caller reports text changes, calls
 * advance by the time nextDue names, and collects the results with takePosts.
 */
#include "ticket_chat_rules.h"

#include "utils/us_english.h"

#include <algorithm>

namespace nimbrel::ticket_chat {

Page firstPage(const QList<TicketMessage>& all, int atLeast)
{
    Page page;
    // Clamping to 0 makes a short list come back whole. With 120 messages and the default atLeast,
    // from is 70 and the last 50 are shown; with atLeast 80 it is 40.
    const qsizetype from = std::max<qsizetype>(0, all.size() - std::max(kPageSize, atLeast));
    page.shown = all.mid(from);
    page.loadedCount = int(page.shown.size());
    page.hasMore = all.size() > kPageSize;
    return page;
}

// Slices by loadedCount, not by the length of current.shown, because live messages lengthen shown
// without being counted. The list in all must be the one loadedCount was counted against: if it
// has grown at its new end, the slice moves onto messages already shown.
Page olderPage(const QList<TicketMessage>& all, const Page& current)
{
    const int remaining = int(all.size()) - current.loadedCount;
    if (remaining <= 0) {
        Page same = current;
        same.hasMore = false;
        return same;
    }
    // With 120 messages and 50 loaded, remaining is 70 and start is 20, so messages 20 to 69 go in
    // front and hasMore stays true. The next call has remaining 20 and start -30, which from
    // raises to 0: the last 20 go in and hasMore turns false.
    const int start = remaining - kPageSize;
    const int from = std::max(start, 0);
    Page next;
    next.shown = all.mid(from, remaining - from);
    next.shown.append(current.shown);
    next.loadedCount = current.loadedCount + (remaining - from);
    next.hasMore = start > 0;
    return next;
}

namespace {

// Gives the lower-cased text after the last dot, without the dot: "Report.PDF" gives "pdf". A name
// without a dot gives an empty string, so a file called just "pdf" gets the generic label and
// icon.
QString ending(const QString& fileName)
{
    const qsizetype dot = fileName.lastIndexOf(QLatin1Char('.'));
    return dot < 0 ? QString() : fileName.mid(dot + 1).toLower();
}

// The comparison is case-sensitive, so the caller must pass a name that is already lower-cased.
bool endsWithAny(const QString& lower, std::initializer_list<const char*> endings)
{
    for (const char* e : endings) {
        if (lower.endsWith(QLatin1String(e)))
            return true;
    }
    return false;
}

} // namespace

// Recognises fewer endings than attachmentLabel: "a.bmp" is File here but "[image]" there. An
// ending added to one list does not reach the other.
AttachmentKind attachmentKind(const QString& fileName)
{
    const QString lower = fileName.toLower();
    if (endsWithAny(lower, {".jpg", ".jpeg", ".png", ".gif", ".webp"}))
        return AttachmentKind::Image;
    if (endsWithAny(lower, {".mp4", ".webm", ".ogg", ".mov", ".avi"}))
        return AttachmentKind::Video;
    if (endsWithAny(lower, {".mp3", ".m4a", ".wav", ".aac"}))
        return AttachmentKind::Audio;
    return AttachmentKind::File;
}

QString attachmentLabel(const QString& fileName)
{
    const QString e = ending(fileName);
    const auto in = [&e](std::initializer_list<const char*> list) {
        return std::any_of(list.begin(), list.end(), [&e](const char* x) { return e == QLatin1String(x); });
    };
    if (in({"jpg", "jpeg", "png", "gif", "webp", "bmp", "svg"}))
        return QStringLiteral("[image]");
    // Tested before the audio list, so "ogg", which is in both, is labelled as video.
    if (in({"mp4", "webm", "ogg", "mov", "avi", "mkv"}))
        return QStringLiteral("[video]");
    if (in({"mp3", "m4a", "wav", "ogg", "aac", "flac"}))
        return QStringLiteral("[audio]");
    if (in({"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "txt"}))
        return QStringLiteral("[document]");
    return QStringLiteral("[attachment]");
}

QString fileIcon(const QString& fileName)
{
    const QString e = ending(fileName);
    if (e == QLatin1String("pdf"))
        return QStringLiteral("picture_as_pdf");
    if (e == QLatin1String("doc") || e == QLatin1String("docx"))
        return QStringLiteral("description");
    if (e == QLatin1String("xls") || e == QLatin1String("xlsx"))
        return QStringLiteral("table_chart");
    if (e == QLatin1String("ppt") || e == QLatin1String("pptx"))
        return QStringLiteral("slideshow");
    if (e == QLatin1String("txt"))
        return QStringLiteral("article");
    if (e == QLatin1String("zip") || e == QLatin1String("rar") || e == QLatin1String("7z"))
        return QStringLiteral("archive");
    return QStringLiteral("insert_drive_file");
}

QString fileTypeLabel(const QString& fileName)
{
    const QString e = ending(fileName);
    if (e == QLatin1String("pdf"))
        return QStringLiteral("PDF Document");
    if (e == QLatin1String("doc") || e == QLatin1String("docx"))
        return QStringLiteral("Word Document");
    if (e == QLatin1String("xls") || e == QLatin1String("xlsx"))
        return QStringLiteral("Excel Spreadsheet");
    if (e == QLatin1String("ppt") || e == QLatin1String("pptx"))
        return QStringLiteral("PowerPoint");
    if (e == QLatin1String("txt"))
        return QStringLiteral("Text File");
    if (e == QLatin1String("zip") || e == QLatin1String("rar") || e == QLatin1String("7z"))
        return QStringLiteral("Compressed File");
    return QStringLiteral("File");
}

// The unit is chosen from the exact byte count before rounding: 1536 gives "1.5 KB", and 1048575,
// one byte short of a megabyte, gives "1024.0 KB". QString::number ignores the user's locale, so
// the decimal sign is a point.
QString fileSizeText(qint64 bytes)
{
    constexpr qint64 kib = 1024;
    constexpr qint64 mib = kib * 1024;
    constexpr qint64 gib = mib * 1024;
    if (bytes < kib)
        return QString::number(bytes) + QStringLiteral(" B");
    if (bytes < mib)
        return QString::number(double(bytes) / double(kib), 'f', 1) + QStringLiteral(" KB");
    if (bytes > gib - 1)
        return QString::number(double(bytes) / double(gib), 'f', 1) + QStringLiteral(" GB");
    return QString::number(double(bytes) / double(mib), 'f', 1) + QStringLiteral(" MB");
}

// The id is only as unique as epochMs, so two entries need different values to be told apart.
QString temporaryId(qint64 epochMs)
{
    return QStringLiteral("temp_") + QString::number(epochMs);
}

bool carriesFile(const PendingMessage& entry)
{
    const QString name = entry.fileName.trimmed();
    return !name.isEmpty() && name != QLatin1String("null");
}

bool matches(const PendingMessage& entry, const TicketMessage& message)
{
    const bool messageFile = !message.attachments.isEmpty();
    const bool entryFile = !entry.fileName.trimmed().isEmpty();
    // With a file on both sides only the names decide, compared exactly and untrimmed; the text is
    // not looked at. The emptiness test above also makes first() valid here.
    if (messageFile && entryFile)
        return entry.fileName == message.attachments.first().fileName;
    if (messageFile != entryFile)
        return false;
    return entry.content == message.content;
}

std::optional<Added> withLiveMessage(
    const QList<TicketMessage>& shown, const QList<PendingMessage>& pending, const TicketMessage& message)
{
    // A message that arrives a second time stops here, before any pending entry is touched.
    for (const TicketMessage& m : shown) {
        if (m.id == message.id)
            return std::nullopt;
    }
    Added out;
    out.pending = pending;
    out.pending.removeIf([&message](const PendingMessage& e) { return matches(e, message); });
    out.shown = shown;
    // Usually the newest: placed after the last one not later than it, so
    // equal times keep their order of arrival.
    auto at = std::upper_bound(out.shown.begin(), out.shown.end(), message,
        [](const TicketMessage& a, const TicketMessage& b) { return a.createdAt < b.createdAt; });
    // The search ran on out.shown and not on shown, so the iterator belongs to the list being
    // changed. It relies on that list being sorted by createdAt: a message from 10:02 goes between
    // those from 10:00 and 10:05.
    out.shown.insert(at, message);
    return out;
}

// The copy is made only once the id is found, and the caller's list stays as it was. A message
// that already has a read time gets the new one.
std::optional<QList<TicketMessage>> withMessageRead(
    const QList<TicketMessage>& shown, const QString& messageId, const QDateTime& readAt)
{
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i).id == messageId) {
            QList<TicketMessage> out = shown;
            out[i] = shown.at(i).withReadAt(readAt);
            return out;
        }
    }
    return std::nullopt;
}

QStringList unreadIds(const QList<TicketMessage>& shown, const QString& userId)
{
    QStringList ids;
    for (const TicketMessage& m : shown) {
        if (needsReceipt(m, userId))
            ids << m.id;
    }
    return ids;
}

bool needsReceipt(const TicketMessage& message, const QString& userId)
{
    // Without a user id, each message with an author id would seem to be somebody else's, so
    // nothing earns a receipt until the user is known.
    return !userId.isEmpty() && message.author.id != userId && !message.readAt;
}

bool isOwn(const TicketMessage& message, const QString& userId)
{
    return message.author.id == userId;
}

QColor readReceiptColor()
{
    return QColor(0x4F, 0xC3, 0xF7);
}

QString timeText(const QDateTime& when)
{
    return usEnglish().toString(when.time(), QStringLiteral("HH:mm"));
}

// --- emoji picker -----------------------------------------------------------------

const QList<Emoji>& emojiCatalogue()
{
    static const QList<Emoji> all = [] {
        const char* const table[][2] = {{"\U0001F600", "grinning face"}, {"\U0001F603", "smiling face with open mouth"},
            {"\U0001F604", "smiling face with smiling eyes"}, {"\U0001F601", "beaming face"},
            {"\U0001F605", "grinning face with sweat"}, {"\U0001F602", "face with tears of joy"},
            {"\U0001F642", "slightly smiling face"}, {"\U0001F609", "winking face"},
            {"\U0001F60A", "smiling face with blush"}, {"\U0001F60D", "smiling face with heart eyes"},
            {"\U0001F914", "thinking face"}, {"\U0001F610", "neutral face"}, {"\U0001F615", "confused face"},
            {"\U0001F61F", "worried face"}, {"\U0001F622", "crying face"}, {"\U0001F62D", "loudly crying face"},
            {"\U0001F620", "angry face"}, {"\U0001F631", "face screaming in fear"}, {"\U0001F633", "flushed face"},
            {"\U0001F634", "sleeping face"}, {"\U0001F644", "face with rolling eyes"},
            {"\U0001F643", "upside down face"}, {"\U0001F60E", "smiling face with sunglasses"},
            {"\U0001F973", "partying face"}, {"\U0001F44D", "thumbs up"}, {"\U0001F44E", "thumbs down"},
            {"\U0001F44F", "clapping hands"}, {"\U0001F64F", "folded hands thanks"}, {"\U0001F44B", "waving hand"},
            {"\U0001F44C", "ok hand"}, {"\u270C\uFE0F", "victory hand"}, {"\U0001F4AA", "flexed biceps"},
            {"\u2764\uFE0F", "red heart"}, {"\U0001F494", "broken heart"}, {"\U0001F525", "fire"}, {"\u2B50", "star"},
            {"\u2728", "sparkles"}, {"\U0001F389", "party popper"}, {"\U0001F381", "gift"},
            {"\u2705", "check mark button"}, {"\u274C", "cross mark"}, {"\u2757", "exclamation mark"},
            {"\u2753", "question mark"}, {"\u26A0\uFE0F", "warning"}, {"\U0001F6AB", "prohibited"},
            {"\U0001F4A1", "light bulb idea"}, {"\U0001F41B", "bug"}, {"\U0001F527", "wrench"},
            {"\U0001F4BB", "laptop computer"}, {"\U0001F4F1", "mobile phone"}, {"\U0001F5A8\uFE0F", "printer"},
            {"\U0001F4C5", "calendar"}, {"\u23F0", "alarm clock"}, {"\u231B", "hourglass"}, {"\U0001F4CE", "paperclip"},
            {"\U0001F4C4", "page document"}, {"\U0001F4E7", "e-mail"}, {"\U0001F512", "locked"}, {"\U0001F511", "key"},
            {"\U0001F680", "rocket"}, {"\u2615", "hot coffee"}, {"\U0001F340", "four leaf clover"},
            {"\U0001F31F", "glowing star"}};
        QList<Emoji> out;
        for (const auto& row : table)
            out.append({QString::fromUtf8(row[0]), QString::fromLatin1(row[1])});
        return out;
    }();
    return all;
}

QList<Emoji> emojiChoices(const QStringList& recent, const QString& search)
{
    const QList<Emoji>& all = emojiCatalogue();
    QList<Emoji> ordered;
    // Looping over recent on the outside keeps its order. A glyph that is not in the catalogue is
    // dropped, as it has no name to search by.
    for (const QString& glyph : recent) {
        for (const Emoji& e : all) {
            if (e.glyph == glyph) {
                ordered.append(e);
                break;
            }
        }
    }
    for (const Emoji& e : all) {
        if (!recent.contains(e.glyph))
            ordered.append(e);
    }
    // Skipping empty parts leaves no words for a search made only of spaces, which then shows the
    // full list.
    const QStringList words = search.toLower().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (words.isEmpty())
        return ordered;
    QList<Emoji> found;
    for (const Emoji& e : ordered) {
        // Words may be partial and in any order: "eyes smil" finds "smiling face with heart eyes".
        if (std::all_of(words.cbegin(), words.cend(), [&e](const QString& w) { return e.name.contains(w); }))
            found.append(e);
    }
    return found;
}

QStringList withRecentEmoji(QStringList recent, const QString& glyph)
{
    // Removing the glyph first keeps it from appearing twice, so reusing one in a full list pushes
    // nothing out. A new glyph makes 15 entries and the oldest is dropped.
    recent.removeAll(glyph);
    recent.prepend(glyph);
    while (recent.size() > kRecentEmojis)
        recent.removeLast();
    return recent;
}

// --- typing indicator --------------------------------------------------------------

void TypingIndicator::textChanged(const QString& text, qint64 nowMs)
{
    m_hasText = !text.trimmed().isEmpty();
    m_stopAt.reset();
    if (!m_hasText) {
        m_resendAt.reset();
        m_changedSincePost = false;
        m_posts << false;
        return;
    }
    // An unset m_resendAt means no typing spell is running, so this change starts one. Later
    // changes only set the flag and move the stop time. Text at 0 posts true, with the re-send due
    // at 3000 and the stop at 4000; a change at 1000 moves the stop to 5000 and leaves the re-send
    // at 3000.
    if (!m_resendAt) {
        m_posts << true;
        m_changedSincePost = false;
        m_resendAt = nowMs + kTypingResendMs;
    } else {
        m_changedSincePost = true;
    }
    m_stopAt = nowMs + kTypingStopMs;
}

void TypingIndicator::advance(qint64 nowMs)
{
    // Handles one deadline per pass, so a late call still makes its posts in order: in a spell
    // begun at 0 and changed at 1000, advance(7000) posts true for 3000 and then false for 5000.
    // The re-send steps on from its own deadline and not from nowMs, so late calls do not make it
    // drift.
    for (;;) {
        const auto due = nextDue();
        if (!due || *due > nowMs)
            return;
        // On a tie the stop wins, which avoids posting true just before false: text at 0 and a
        // change at 2000 put both deadlines at 6000 after the first re-send. A stop without a
        // re-send also ends here, so m_resendAt is set in the code below.
        if (m_stopAt && *m_stopAt == *due && (!m_resendAt || *m_stopAt <= *m_resendAt)) {
            m_stopAt.reset();
            m_resendAt.reset();
            m_changedSincePost = false;
            m_posts << false;
            continue;
        }
        // The re-send.
        if (m_hasText && m_changedSincePost) {
            m_posts << true;
            m_changedSincePost = false;
        }
        *m_resendAt += kTypingResendMs;
    }
}

// Posts already queued in m_posts stay there and still come out of the next takePosts.
void TypingIndicator::cancel()
{
    m_hasText = false;
    m_resendAt.reset();
    m_stopAt.reset();
    m_changedSincePost = false;
}

std::optional<qint64> TypingIndicator::nextDue() const
{
    if (m_resendAt && m_stopAt)
        return std::min(*m_resendAt, *m_stopAt);
    return m_resendAt ? m_resendAt : m_stopAt;
}

QList<bool> TypingIndicator::takePosts()
{
    // The exchange empties the queue as it is read, so each post is handed out once, oldest first.
    return std::exchange(m_posts, {});
}

} // namespace nimbrel::ticket_chat
