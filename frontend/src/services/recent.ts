// An entry of the recent-projects list as the native side keeps it.

export interface Recent {
  root: string;
  name: string;
  openedAt: number;
}
