"""A real SMTP server for the mail tests, on aiosmtpd.

    smtp_recorder.py OUTDIR [--host ADDRESS] [--port PORT] [--delay SECONDS]
                     [--auth USER PASS] [--auth-required] [--echo-password]
                     [--tls CERT KEY]

Listens on ADDRESS (127.0.0.1 unless given) on PORT (a free one unless
given) and writes the port to OUTDIR/port. --delay waits that long before
every reply, the greeting too, as a slow server does.
Every command a client sends is appended to OUTDIR/commands.log (AUTH only
with its mechanism). Every mail taken is written as OUTDIR/msg-NNN.eml (the
bytes received) and OUTDIR/msg-NNN.json (envelope, session and the message
as Python's email parser reads it, attachments decoded).

While a file OUTDIR/reply-MAIL, OUTDIR/reply-RCPT or OUTDIR/reply-DATA
exists, its text is the reply to every MAIL FROM, every RCPT, or to every
mail's end of data (the mail is then not
kept, unless the reply is a 2xx), such as "451 4.3.0 Try again later" or
"554 5.7.1 Refused". While OUTDIR/delay-DATA exists, the reply to the end of
data comes that many seconds late. While OUTDIR/hang-QUIT exists, QUIT is
never answered (it is logged as "QUIT"). While OUTDIR/reply-RCPT-to exists (an address, a line break, a reply), every
RCPT of that address is answered with that reply. While OUTDIR/reply-DATA-if exists
(a text, a line break, a reply), the end of data of every mail whose bytes
hold that text is answered with that reply. While OUTDIR/fail-sessions
holds N, the MAIL FROM of every Nth session is answered "421" and the
connection closed. While OUTDIR/early-DATA exists, the "354" to DATA comes
with a "250" right behind it. While OUTDIR/mid-DATA exists, the server stops
reading after its "354", says "250" while the message is still coming, and
reads on a moment later.

--auth offers AUTH and accepts only USER/PASS; the credentials a client
tried are logged. --auth-required answers MAIL FROM "530" until the client
has logged in. --echo-password makes a failed login answer with the
password the client sent, as a careless server might. --tls offers STARTTLS.
"""

import argparse
import asyncio
import base64
import email
import email.policy
import json
import os
import ssl

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword

args = None
counter = 0


def out(name):
    return os.path.join(args.outdir, name)


def write_atomic(name, data):
    tmp = out(name + ".tmp")
    with open(tmp, "wb") as f:
        f.write(data)
    os.replace(tmp, out(name))


def log(line):
    with open(out("commands.log"), "a", encoding="utf-8") as f:
        f.write(line + "\n")


def addresses(msg, name):
    header = msg[name]
    if header is None:
        return []
    return [{"name": a.display_name, "addr": a.addr_spec} for a in header.addresses]


def groups(msg, name):
    header = msg[name]
    if header is None:
        return []
    return [g.display_name for g in header.groups if g.display_name is not None]


def forced_reply(command):
    name = command if "-" in command else "reply-" + command
    try:
        with open(out(name), encoding="utf-8") as f:
            return f.read().strip()
    except FileNotFoundError:
        return None


class Recorder:
    async def handle_RCPT(self, server, session, envelope, address, rcpt_options):
        reply = forced_reply("RCPT")
        if reply:
            return reply
        refused = forced_reply("reply-RCPT-to")
        if refused:
            to, _, answer = refused.partition("\n")
            if address.lower() == to.strip().lower():
                log("REPLIED " + answer.strip())
                return answer.strip()
        envelope.rcpt_tos.append(address)
        return "250 OK"

    async def handle_DATA(self, server, session, envelope):
        global counter
        delay = forced_reply("delay-DATA")
        if delay:
            await asyncio.sleep(float(delay))
        reply = forced_reply("DATA")
        holding = forced_reply("reply-DATA-if")
        if holding:
            text, _, answer = holding.partition("\n")
            if text.encode("utf-8") in (envelope.original_content or envelope.content):
                reply = answer.strip()
        if reply and not reply.startswith("2"):
            log("REPLIED " + reply)
            return reply
        counter += 1
        raw = envelope.original_content or envelope.content
        msg = email.message_from_bytes(raw, policy=email.policy.default)
        body = msg.get_body(("plain",))
        summary = {
            "mail_from": envelope.mail_from,
            "rcpt_tos": envelope.rcpt_tos,
            "tls": session.ssl is not None,
            "authenticated": bool(getattr(session, "authenticated", False)),
            "header_names": [k for k, _ in msg.items()],
            "headers": {k: str(v) for k, v in msg.items()},
            "from": addresses(msg, "From"),
            "from_groups": groups(msg, "From"),
            "to": addresses(msg, "To"),
            "body": body.get_content() if body is not None else None,
            "multipart": msg.is_multipart(),
            "defects": [str(d) for d in msg.defects],
            "attachments": [
                {
                    "filename": part.get_filename(),
                    "content_type": part.get_content_type(),
                    "data": base64.b64encode(part.get_payload(decode=True)).decode("ascii"),
                }
                for part in msg.iter_attachments()
            ],
        }
        name = "msg-%03d" % counter
        write_atomic(name + ".eml", raw)
        write_atomic(name + ".json", json.dumps(summary).encode("utf-8"))
        if reply:
            log("REPLIED " + reply)
            return reply
        return "250 OK"


class Authenticator:
    def __call__(self, server, session, envelope, mechanism, auth_data):
        if not isinstance(auth_data, LoginPassword):
            return AuthResult(success=False, handled=False)
        login = auth_data.login.decode("utf-8", "replace")
        password = auth_data.password.decode("utf-8", "replace")
        log("CREDENTIALS %s %s" % (login, password))
        if login == args.auth[0] and password == args.auth[1]:
            return AuthResult(success=True)
        if args.echo_password:
            return AuthResult(success=False, handled=False, message="535 5.7.8 Wrong password: " + password)
        return AuthResult(success=False, handled=False)


sessions = 0


class LoggingSMTP(SMTP):
    async def push(self, status):
        if args.delay:
            await asyncio.sleep(args.delay)
        if isinstance(status, str) and status.startswith("354") and forced_reply("early-DATA") is not None:
            status += "\r\n250 2.0.0 OK before the message"
        if isinstance(status, str) and status.startswith("354") and forced_reply("mid-DATA") is not None:
            loop = asyncio.get_running_loop()
            self.transport.pause_reading()
            loop.call_later(0.3, self.transport.write, b"250 2.0.0 OK in the middle\r\n")
            loop.call_later(1.5, self.transport.resume_reading)
        return await super().push(status)

    async def smtp_EHLO(self, arg):
        log("EHLO " + (arg or ""))
        return await super().smtp_EHLO(arg)

    async def smtp_HELO(self, arg):
        log("HELO " + (arg or ""))
        return await super().smtp_HELO(arg)

    async def smtp_STARTTLS(self, arg):
        log("STARTTLS")
        return await super().smtp_STARTTLS(arg)

    async def smtp_AUTH(self, arg):
        log("AUTH " + (arg or "").split(" ")[0])
        return await super().smtp_AUTH(arg)

    async def smtp_MAIL(self, arg):
        global sessions
        log("MAIL " + (arg or ""))
        sessions += 1
        reply = forced_reply("MAIL")
        if reply:
            log("REPLIED " + reply)
            await self.push(reply)
            return
        every = forced_reply("fail-sessions")
        if every and sessions % int(every) == 0:
            log("REPLIED 421")
            await self.push("421 4.3.2 Service not available, closing channel")
            self.transport.close()
            return
        return await super().smtp_MAIL(arg)

    async def smtp_RCPT(self, arg):
        log("RCPT " + (arg or ""))
        return await super().smtp_RCPT(arg)

    async def smtp_DATA(self, arg):
        log("DATA")
        return await super().smtp_DATA(arg)

    async def smtp_QUIT(self, arg):
        log("QUIT")
        if forced_reply("hang-QUIT") is not None:
            await asyncio.sleep(3600)
        return await super().smtp_QUIT(arg)


def main():
    global args
    parser = argparse.ArgumentParser()
    parser.add_argument("outdir")
    parser.add_argument("--host", default="127.0.0.1")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--delay", type=float, default=0)
    parser.add_argument("--auth", nargs=2, metavar=("USER", "PASS"))
    parser.add_argument("--auth-required", action="store_true")
    parser.add_argument("--echo-password", action="store_true")
    parser.add_argument("--tls", nargs=2, metavar=("CERT", "KEY"))
    args = parser.parse_args()

    options = {"hostname": "zolt-test", "auth_require_tls": False, "auth_required": args.auth_required}
    if args.auth:
        options["authenticator"] = Authenticator()
    if args.tls:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(args.tls[0], args.tls[1])
        options["tls_context"] = context

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    server = loop.run_until_complete(
        loop.create_server(lambda: LoggingSMTP(Recorder(), **options), host=args.host, port=args.port)
    )
    port = server.sockets[0].getsockname()[1]
    open(out("commands.log"), "a").close()
    write_atomic("port", str(port).encode("ascii"))
    loop.run_forever()


if __name__ == "__main__":
    main()
