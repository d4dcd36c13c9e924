"""A loopback peer that follows a script of replies, for protocol answers no
real server gives on demand (refusals, hostile text, cut connections)."""

import socket
import threading


def scripted_peer(test, replies):
    """Listens on 127.0.0.1 and answers port: to the first connection it sends
    replies[0] at once, then the next reply for each line it reads; when the
    script ends it waits for one more line (QUIT) or the close. The listener
    closes with the test."""
    listener = socket.socket()
    listener.bind(("127.0.0.1", 0))
    listener.listen(1)
    test.addCleanup(listener.close)

    def serve():
        connection, _ = listener.accept()
        with connection:
            reader = connection.makefile("rb")
            connection.sendall(replies[0])
            for reply in replies[1:]:
                if not reader.readline():
                    return
                connection.sendall(reply)
            reader.readline()

    threading.Thread(target=serve, daemon=True).start()
    return listener.getsockname()[1]
