"""A local SMTP sink for the mail tests: STARTTLS with the given certificate,
AUTH LOGIN/PLAIN for one account, each message saved as N.eml in a folder.

usage: smtp_sink.py FOLDER CERT KEY USER PASSWORD
Listens on 127.0.0.1 at a free port, writes the port to FOLDER/port once it
serves, and exits by itself after 60 s (or when killed)."""

import os
import socket
import ssl
import sys
import time

from aiosmtpd.controller import Controller
from aiosmtpd.smtp import AuthResult, LoginPassword


def main():
    folder, cert, key, user, password = sys.argv[1:6]
    context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
    context.load_cert_chain(cert, key)

    class Saver:
        count = 0
        login = ""

        async def handle_DATA(self, server, session, envelope):
            Saver.count += 1
            with open(os.path.join(folder, f"{Saver.count}.eml"), "wb") as out:
                out.write(f"X-Sink-Login: {Saver.login}\r\n".encode())
                out.write(f"X-Sink-Envelope: {envelope.mail_from} -> {','.join(envelope.rcpt_tos)}\r\n".encode())
                out.write(envelope.original_content)
            return "250 OK"

    def authenticate(server, session, envelope, mechanism, auth_data):
        ok = isinstance(auth_data, LoginPassword) and auth_data.login.decode() == user \
            and auth_data.password.decode() == password
        if ok:
            Saver.login = user
        return AuthResult(success=ok, handled=False)

    probe = socket.socket()
    probe.bind(("127.0.0.1", 0))
    port = probe.getsockname()[1]
    probe.close()
    controller = Controller(Saver(), hostname="127.0.0.1", port=port, tls_context=context,
                            require_starttls=True, authenticator=authenticate,
                            auth_require_tls=True, auth_exclude_mechanism=["CRAM-MD5"])
    controller.start()
    with open(os.path.join(folder, "port.tmp"), "w") as out:
        out.write(str(port))
    os.rename(os.path.join(folder, "port.tmp"), os.path.join(folder, "port"))
    time.sleep(60)
    controller.stop()


if __name__ == "__main__":
    main()
