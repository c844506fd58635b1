/**
 * Turns a read_file reply into bytes. The shell may answer with a binary
 * buffer (or a view of one), a list of numbers, or base64 text, since binary
 * data does not survive every reply channel.
 */
export function toBytes(reply: unknown): Uint8Array {
  if (reply instanceof Uint8Array) return reply;
  if (reply instanceof ArrayBuffer) return new Uint8Array(reply);
  if (ArrayBuffer.isView(reply)) return new Uint8Array(reply.buffer, reply.byteOffset, reply.byteLength);
  if (Array.isArray(reply)) return Uint8Array.from(reply as number[]);
  if (typeof reply === "string") return base64Bytes(reply);
  if (reply && typeof reply === "object" && typeof (reply as { base64?: unknown }).base64 === "string") {
    return base64Bytes((reply as { base64: string }).base64);
  }
  throw new Error("read_file: unexpected reply");
}

function base64Bytes(text: string): Uint8Array {
  const binary = atob(text);
  const bytes = new Uint8Array(binary.length);
  for (let i = 0; i < binary.length; i++) bytes[i] = binary.charCodeAt(i);
  return bytes;
}
