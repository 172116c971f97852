// Pure rules of the provider code: errors, replies, the catalogue, ceilings, prices and redaction.

export * from './catalogue';
export * from './ceilings';
export * from './errors';
export * from './pricing';
export * from './redact';
export * from './replies';
export * from './textPrices';
export * from './mediaPrices';
export * from './connections';
