// Scrubs keys out of everything the provider code logs, throws or records.

export const REDACTED = '[redacted]';
export const MIN_SECRET = 8;

const KEY_HEADERS = ['authorization', 'x-api-key', 'x-goog-api-key', 'xi-api-key', 'x-key', 'api-key', 'ocp-apim-subscription-key'];
const SECRET_RUN = /[A-Za-z0-9_\-.~+/=]{8,}/g;
const QUERY_KEYS = /([?&](?:key|api_key|apikey|access_token|token|xi-api-key)=)[^&#\s"']*/gi;
const escapeRe = (text: string) => text.replace(/[.*+?^${}()|[\]\\]/g, '\\$&');
const HEADER_VALUES = new RegExp(
  `((?:${KEY_HEADERS.map(escapeRe).join('|')})["']?\\s*[:=]\\s*["']?(?:(?:Bearer|Key|Token|Basic)\\s+)?)[^\\s"',;&}]+`,
  'gi',
);

export class Redactor {
  private readonly secrets = new Set<string>();
  private readonly wholes = new Set<string>();

  /**
   * A key placeholder is replaced only whole: it holds the account's name, and its pieces would
   * otherwise hide every mention of the provider.
   */
  add(text: string): void {
    const secret = text.trim();
    if (secret.length < MIN_SECRET) return;
    if (/^DURIRAKEY\..*\.DURIRAKEY$/.test(secret)) this.wholes.add(secret);
    else this.secrets.add(secret);
  }

  redact(text: string): string {
    let out = text;
    for (const whole of this.wholes) out = out.split(whole).join(REDACTED);
    for (const secret of this.secrets) {
      out = out.split(secret).join(REDACTED);
      const encoded = encodeURIComponent(secret);
      if (encoded !== secret) out = out.split(encoded).join(REDACTED);
    }
    if (this.secrets.size > 0) {
      out = out.replace(SECRET_RUN, (run) => (this.partOfSecret(run) ? REDACTED : run));
    }
    out = out.replace(QUERY_KEYS, `$1${REDACTED}`);
    return out.replace(HEADER_VALUES, (whole, lead: string) => (whole.slice(lead.length) === REDACTED ? whole : lead + REDACTED));
  }

  redactValue(value: unknown): unknown {
    return this.walk(value, new Set());
  }

  leaks(text: string): boolean {
    return this.redact(text) !== text;
  }

  private partOfSecret(run: string): boolean {
    if (run === REDACTED.slice(1, -1)) return false;
    for (const secret of this.secrets) if (secret.includes(run)) return true;
    // a run longer than a piece may still hold one: any 8-character window of the run inside a secret
    for (const secret of this.secrets) {
      for (let i = 0; i + MIN_SECRET <= run.length; i++) if (secret.includes(run.slice(i, i + MIN_SECRET))) return true;
    }
    return false;
  }

  private walk(value: unknown, seen: Set<object>): unknown {
    if (typeof value === 'string') return this.redact(value);
    if (typeof value !== 'object' || value === null) return value;
    if (ArrayBuffer.isView(value) || value instanceof ArrayBuffer || (typeof Blob !== 'undefined' && value instanceof Blob)) return value;
    if (value instanceof Error) return this.redact(`${value.name}: ${value.message}`);
    if (seen.has(value)) return '[cycle]';
    seen.add(value);
    try {
      if (Array.isArray(value)) return value.map((item) => this.walk(item, seen));
      const out: Record<string, unknown> = {};
      for (const [name, inner] of Object.entries(value)) {
        out[name] = KEY_HEADERS.includes(name.toLowerCase()) ? REDACTED : this.walk(inner, seen);
      }
      return out;
    } finally {
      seen.delete(value);
    }
  }
}
