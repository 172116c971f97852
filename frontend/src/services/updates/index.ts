export * from './service';
export * from './store';
export * from './texts';
