// A file fetched over Qt Network for the holiday subscription, inside the network module
// (sync/NetworkModule.h).
#include "sync/NetworkModule.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QObject>
#include <QPointer>

namespace tevuna::sync::net {

namespace {

// Runs one GET for its lifetime: the reply's signals gather results in m_answer, finish passes
// them to m_done once, and destroying the object aborts a reply still running.
class QtDownload final : public Download
{
public:
    QtDownload(const DownloadRequest &request, std::function<void(const DownloadAnswer &)> done)
        : m_limit(request.maxBytes), m_allowRedirect(request.allowRedirect), m_done(std::move(done))
    {
        QNetworkRequest get(request.url);
        // With this policy the reply stops at every redirect until redirectAllowed is emitted, so
        // the redirected handler below rules on each hop.
        get.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::UserVerifiedRedirectPolicy);
        get.setMaximumRedirectsAllowed(request.maxRedirects);
        get.setTransferTimeout(request.timeoutMs);
        for (const auto &[name, value] : request.headers)
            get.setRawHeader(name, value);
        QNetworkReply *reply = m_network.get(get);
        m_reply = reply;
        QObject::connect(reply, &QNetworkReply::redirected, &m_context,
                         [this, reply](const QUrl &to) {
                             // Without a check every redirect is followed, up to maxRedirects.
                             if (!m_allowRedirect || m_allowRedirect(reply->url(), to)) {
                                 emit reply->redirectAllowed();
                                 return;
                             }
                             // Set before aborting, so finish can say why the reply ended.
                             m_answer.refused = true;
                             reply->abort();
                         });
        QObject::connect(reply, &QNetworkReply::metaDataChanged, &m_context, [this, reply] {
            // A missing Content-Length converts to 0, so only a declared size over the limit stops
            // the reply here; undeclared sizes are caught in readyRead.
            if (reply->header(QNetworkRequest::ContentLengthHeader).toLongLong() > m_limit) {
                m_answer.tooLarge = true;
                reply->abort();
            }
        });
        QObject::connect(reply, &QNetworkReply::readyRead, &m_context, [this, reply] {
            // Counted as it arrives: a server that never says its size cannot fill the memory.
            m_answer.body += reply->read(m_limit + 1 - m_answer.body.size());
            if (m_answer.body.size() > m_limit) {
                m_answer.tooLarge = true;
                reply->abort();
            }
        });
        // Told from the event loop: the caller may end this download in its answer.
        QObject::connect(
            reply, &QNetworkReply::finished, &m_context, [this] { finish(); },
            Qt::QueuedConnection);
    }

    ~QtDownload() override
    {
        if (m_reply) {
            // Disconnecting first keeps the signals caused by the abort from reaching this object
            // while it is destroyed.
            m_reply->disconnect(&m_context);
            m_reply->abort();
        }
    }

private:
    void finish()
    {
        // Null when the reply is gone or finish already ran, so the answer is handed on at most
        // once.
        QNetworkReply *reply = m_reply;
        if (!reply)
            return;
        // Moving out carries the refused and tooLarge flags and the partial body into the answer.
        DownloadAnswer answer = std::move(m_answer);
        // Bytes still buffered are read only for a reply that completed without being cut off.
        if (!answer.refused && !answer.tooLarge && reply->error() == QNetworkReply::NoError)
            answer.body += reply->read(m_limit + 1 - answer.body.size());
        answer.tooLarge = answer.tooLarge || answer.body.size() > m_limit;
        answer.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
        answer.etag = reply->rawHeader("ETag");
        answer.lastModified = reply->rawHeader("Last-Modified");
        answer.errorString = reply->errorString();
        switch (reply->error()) {
        case QNetworkReply::NoError:
            answer.error = DownloadAnswer::Error::None;
            break;
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            answer.error = DownloadAnswer::Error::Unreachable;
            break;
        case QNetworkReply::TimeoutError:
        // The aborts above end in OperationCanceledError too; the refused and tooLarge flags tell
        // those cases apart for the caller.
        case QNetworkReply::OperationCanceledError:
            answer.error = DownloadAnswer::Error::Timeout;
            break;
        case QNetworkReply::SslHandshakeFailedError:
            answer.error = DownloadAnswer::Error::Certificate;
            break;
        default:
            answer.error = DownloadAnswer::Error::Other;
            break;
        }
        // Cleared before the callback, so a destructor run from inside it does not abort a
        // finished reply; deleteLater because the reply's own signal led here.
        m_reply = nullptr;
        reply->deleteLater();
        // Last: the answer may end this download.
        const auto done = m_done;
        done(answer);
    }

    QNetworkAccessManager m_network;
    // Receiver of every connection, so disconnecting from it cuts them all at once.
    QObject m_context;
    QPointer<QNetworkReply> m_reply;
    qint64 m_limit;
    std::function<bool(const QUrl &, const QUrl &)> m_allowRedirect;
    std::function<void(const DownloadAnswer &)> m_done;
    DownloadAnswer m_answer;
};

} // namespace

// Handed back as the base type; the caller owns the download and ends it by destroying it.
std::unique_ptr<Download> qtDownload(const DownloadRequest &request,
                                     std::function<void(const DownloadAnswer &)> done)
{
    return std::make_unique<QtDownload>(request, std::move(done));
}

} // namespace tevuna::sync::net
