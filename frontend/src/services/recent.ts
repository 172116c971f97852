// An entry of the recent-projects list as the native side keeps it.

export interface Recent {
  root: string;
  name: string;
  /** Whole seconds since 1970-01-01 00:00 UTC. */
  openedAt: number;
}
