#pragma once

#include "models/ticket.h"
#include "screens/page_controller.h"
#include "services/ticket_events.h"
#include "ticket_chat_rules.h"

#include <QtCore/QAbstractListModel>
#include <QtCore/QElapsedTimer>
#include <QtCore/QPointer>
#include <QtCore/QTimer>
#include <QtCore/QVariantList>
#include <QtGui/QColor>
#include <QtQml/qqmlregistration.h>

#include <QCoro/QCoroTask>

#include <functional>
#include <optional>

namespace nimbrel {

struct KeyedRows;

// One line of the conversation as it is drawn.
struct ChatRowView {
    enum class Kind { Message, Pending, Spinner };
    QString key; // the message's id, the pending entry's temporary id, or "loading-more"
    Kind kind = Kind::Message;
    bool own = false;
    QString authorName;
    QString content; // shown when not blank
    QString time; // "HH:mm"
    bool read = false;
    // Each a map: kind ("image", "video", "audio", "file"), url (absolute),
    // fileName, label, sizeText, icon, mimeType, duration.
    QVariantList attachments;
    // A pending entry: its upload state and its file, if any.
    bool uploading = false;
    bool failed = false;
    QString fileName;
    QString fileKind;
    QString fileIcon;
    QString fileTypeLabel;

    bool operator==(const ChatRowView&) const = default;
};

// The lines from the bottom of the view up: pending entries (the newest
// lowest), the shown messages newest first, and while older messages load a
// spinner line at the top. A view drawn bottom to top shows index 0 lowest.
class TicketChatModel : public QAbstractListModel {
    Q_OBJECT
    QML_ANONYMOUS
    friend struct nimbrel::KeyedRows;

public:
    enum Role {
        KeyRole = Qt::UserRole + 1,
        KindRole,
        OwnRole,
        AuthorRole,
        ContentRole,
        TimeRole,
        ReadRole,
        AttachmentsRole,
        UploadingRole,
        FailedRole,
        FileNameRole,
        FileKindRole,
        FileIconRole,
        FileTypeLabelRole,
    };

    explicit TicketChatModel(QObject* parent = nullptr);

    const QList<ChatRowView>& rows() const { return m_rows; }
    // Replaces the lines: lines added above the current ones (older messages)
    // and below them (new ones) go in as one insertion each; lines that stay
    // keep their delegates.
    void setRows(QList<ChatRowView> rows);
    Q_INVOKABLE int indexOfKey(const QString& key) const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

private:
    QList<ChatRowView> m_rows;
};

// The live conversation of one ticket (TicketChatPanel.qml): loads the ticket
// with its messages and shows the last page of them, pages older ones in as
// the view nears its top, keeps itself current from the ticket channel
// (new messages, read receipts, the other side typing or recording, a
// changed ticket), sends read receipts, typing indicators and text
// messages, and shows what it sends as pending until the real message comes
// back on the channel. An archived ticket (resolved or closed) is read-only.
class TicketChatController : public nimbrel::PageController {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString ticketId READ ticketId WRITE setTicketId NOTIFY ticketIdChanged)
    Q_PROPERTY(bool signedIn READ signedIn NOTIFY stateChanged)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool loadingMore READ loadingMore NOTIFY stateChanged)
    Q_PROPERTY(bool hasMore READ hasMore NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(bool hasTicket READ hasTicket NOTIFY stateChanged)
    Q_PROPERTY(nimbrel::Ticket ticket READ ticketValue NOTIFY stateChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(QString statusLabel READ statusLabel NOTIFY stateChanged)
    Q_PROPERTY(QColor statusColor READ statusColor NOTIFY stateChanged)
    Q_PROPERTY(bool archived READ archived NOTIFY stateChanged)
    Q_PROPERTY(bool firstFrame READ firstFrame NOTIFY stateChanged)
    Q_PROPERTY(bool sending READ sending NOTIFY stateChanged)
    Q_PROPERTY(bool hasText READ hasText NOTIFY hasTextChanged)
    Q_PROPERTY(bool empty READ empty NOTIFY stateChanged)
    Q_PROPERTY(bool otherTyping READ otherTyping NOTIFY indicatorChanged)
    Q_PROPERTY(bool otherRecording READ otherRecording NOTIFY indicatorChanged)
    // "Recording audio..." or "Typing..." while the other side does it; empty otherwise.
    Q_PROPERTY(QString indicatorText READ indicatorText NOTIFY indicatorChanged)
    // The composer's hint: "Message", or "Ticket closed" when archived.
    Q_PROPERTY(QString composerHint READ composerHint NOTIFY stateChanged)
    Q_PROPERTY(QColor readColor READ readColor CONSTANT)
    // Older messages page in when the view comes this close to its oldest end.
    Q_PROPERTY(int loadMoreDistance READ loadMoreDistance CONSTANT)
    // The emoji picker below the composer, its search text and its emojis
    // ({glyph, name} maps, the recently used first).
    Q_PROPERTY(bool emojiOpen READ emojiOpen NOTIFY emojiChanged)
    Q_PROPERTY(QString emojiSearch READ emojiSearch WRITE setEmojiSearch NOTIFY emojiChanged)
    Q_PROPERTY(QVariantList emojis READ emojis NOTIFY emojiChanged)
    Q_PROPERTY(QAbstractListModel* messages READ messages CONSTANT)

public:
    explicit TicketChatController(QObject* parent = nullptr);
    ~TicketChatController() override;

    QString ticketId() const { return m_ticketId; }
    // A new id starts the panel over: nothing of the previous ticket stays.
    void setTicketId(const QString& id);
    bool signedIn() const;
    bool loading() const { return m_loading; }
    bool loadingMore() const { return m_loadingMore; }
    bool hasMore() const { return m_page.hasMore; }
    QString errorText() const { return m_error; }
    bool hasTicket() const { return m_ticket.has_value(); }
    Ticket ticketValue() const { return m_ticket.value_or(Ticket()); }
    const std::optional<Ticket>& ticket() const { return m_ticket; }
    QString title() const;
    QString statusLabel() const;
    QColor statusColor() const;
    bool archived() const { return m_ticket && m_ticket->isArchived(); }
    bool firstFrame() const { return m_firstFrame; }
    bool sending() const { return m_sending; }
    bool hasText() const { return m_typing.hasText(); }
    bool empty() const { return m_page.shown.isEmpty() && m_pending.isEmpty(); }
    bool otherTyping() const { return m_otherTyping; }
    bool otherRecording() const { return m_otherRecording; }
    QString indicatorText() const;
    QString composerHint() const;
    QColor readColor() const { return ticket_chat::readReceiptColor(); }
    int loadMoreDistance() const { return ticket_chat::kLoadMoreDistance; }
    bool emojiOpen() const { return m_emojiOpen; }
    QString emojiSearch() const { return m_emojiSearch; }
    void setEmojiSearch(const QString& text);
    QVariantList emojis() const;
    TicketChatModel* messages() { return &m_rows; }
    const QList<TicketMessage>& shown() const { return m_page.shown; }
    int loadedCount() const { return m_page.loadedCount; }
    const QList<ticket_chat::PendingMessage>& pending() const { return m_pending; }
    QString composerText() const { return m_composer; }
    const ticket_chat::TypingIndicator& typing() const { return m_typing; }

    // The composer's text changed (every keystroke).
    Q_INVOKABLE void setComposerText(const QString& text);
    // The send button, or Enter without Shift.
    Q_INVOKABLE void send();
    // The emoji button.
    Q_INVOKABLE void toggleEmojiPanel();
    // An emoji was put into the composer: it leads the recent ones from now on.
    Q_INVOKABLE void emojiUsed(const QString& glyph);
    // The view came within reach of its oldest end.
    Q_INVOKABLE void loadMore();
    // The first frame after a load was drawn.
    Q_INVOKABLE void frameDrawn();
    // The header's back arrow when the host gives no back: the inbox.
    Q_INVOKABLE void closePage();

    QCoro::Task<> load();
    QCoro::Task<> sendAsync();
    // Takes a ticket changed elsewhere (the details sheet) and reports it.
    Q_INVOKABLE void takeTicket(const nimbrel::Ticket& ticket);

    // The ticket channel's events as the panel handles them (tests drive them
    // directly or through `events()`).
    TicketEvents* events() const { return m_events; }
    void _onMessage(const TicketMessage& message);
    void _onMessageRead(const QString& ticketId, const QString& messageId, const QDateTime& readAt);
    void _onTyping(const QString& ticketId, bool isTyping);
    void _onRecording(const QString& ticketId, bool isRecording);

    // The clock of the typing indicator (tests drive it by hand).
    void setClock(std::function<qint64()> clock);
    // Runs what the typing indicator has due now (its timer does this itself).
    void _typingTick();

Q_SIGNALS:
    void ticketIdChanged();
    void stateChanged();
    void hasTextChanged();
    void indicatorChanged();
    void emojiChanged();
    // The loaded or changed ticket (the host's updated callback).
    void updated(const nimbrel::Ticket& ticket);
    // The panel set the composer's text itself (cleared after a send, or
    // given back when the server refused it).
    void composerReplaced(const QString& text);

protected:
    void rootAttached() override;

private:
    void _start();
    void _stop();
    void _follow();
    // A ticket changed on the server while this one is shown: loaded again
    // behind the conversation on screen, which then takes the new record.
    QCoro::Task<> _refresh();
    void _refreshRows();
    void _markShownRead();
    void _markRead(QStringList ids);
    void _postTyping(bool isTyping);
    void _runTypingPosts();
    void _scheduleTyping();
    QString _userId() const;
    qint64 _now() const;

    QString m_ticketId;
    std::optional<Ticket> m_ticket;
    ticket_chat::Page m_page;
    QList<ticket_chat::PendingMessage> m_pending;
    bool m_loading = false;
    bool m_loadingMore = false;
    bool m_firstFrame = false;
    bool m_sending = false;
    bool m_otherTyping = false;
    bool m_otherRecording = false;
    bool m_emojiOpen = false;
    QString m_emojiSearch;
    QString m_error;
    QString m_composer;
    int m_generation = 0;
    qint64 m_lastTempMs = 0;
    ticket_chat::TypingIndicator m_typing;
    QTimer m_typingTimer;
    std::function<qint64()> m_clock;
    QPointer<TicketEvents> m_events;
    TicketChatModel m_rows;
};

} // namespace nimbrel
