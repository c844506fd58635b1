import { callRpc } from "../client";

export const acceptInvitesParams = (): Record<string, never> => ({});

export const acceptInvites = () => callRpc<null>("accept_invites", acceptInvitesParams());
